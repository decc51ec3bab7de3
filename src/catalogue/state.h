// Program-wide state of the vehicle catalogue: the make and model lists of
// the make file in use, the open make file, the price display mode and the
// selection state of the make and model screen.
#pragma once

#include <cstdint>

#include "platform/dosfile.h"

namespace pricedesk {

constexpr int kMaxMakes = 23;
constexpr int kMaxModels = 100;

struct makeinfo {
  char make[18];
  int16_t modxr;
  int16_t modcnt;
};

struct modellist {
  int32_t pricefp;
  char model[20];
  char lstname[16];
  int8_t kprice;
  char aprox;
};

struct CatalogueState {
  makeinfo makelist[kMaxMakes] = {};
  int16_t makecnt = 0;
  modellist models[kMaxModels] = {};
  // Where the make file reader found each model's line, for reports.
  int32_t modelpos[kMaxModels] = {};
  DosFile* makesfp = nullptr;
  int16_t nofile = 0;

  // make-file menu, make and model screen
  int16_t detmake_opt = 0;  // highlighted make-file entry, kept between calls
  char makefile[30] = "";
  int16_t mmmsgnum = 0;
  int16_t makexr = 0;
  int16_t mktop = 0;
  int16_t modelcnt = 0;
  int16_t modelxr = 0;
  int16_t modtop = 0;
  int16_t ln = 0;

  // model loading and the universal option file
  char stylefile[30] = "";
  char optionfile[12] = "option.YR ";
};
inline CatalogueState catalogue;

}  // namespace pricedesk
