// Program-wide state of the vehicle catalogue: the make and model lists of
// the make file in use, the open make file, the price display mode and the
// selection state of the make and model screen.
#pragma once

#include <cstdint>

#include "platform/dosfile.h"

namespace pricedesk {

constexpr int kMaxMakes = 23;
constexpr int kMaxModels = 100;

// A make of the make file: its name and its run of models.
struct makeinfo {
  char make[18];
  int16_t modxr;   // first model in CatalogueState::models
  int16_t modcnt;  // number of models
};

// A model of the make file.
struct modellist {
  int32_t pricefp;  // its data's byte position in the make file; 0: a style file
  char model[20];   // name shown
  char lstname[16]; // style file name part
  int8_t kprice;    // base price in thousands, shown as "nnK"
  char aprox;       // '*' when its prices are approximate
};

struct CatalogueState {
  makeinfo makelist[kMaxMakes] = {};  // the makes of the chosen make file, in its order
  int16_t makecnt = 0;                 // entries of makelist in use
  modellist models[kMaxModels] = {};   // every make's models, each make's run together
  int32_t modelpos[kMaxModels] = {};  // each model's line in the make file, for reports
  DosFile* makesfp = nullptr;  // the open make file (models' data may be in it)
  int16_t nofile = 0;          // 1 when the make file was missing (its "b" twin tried)

  // make-file menu, make and model screen
  int16_t detmake_opt = 0;  // highlighted make-file entry, kept between calls
  char makefile[30] = "";   // the chosen make file's name, year suffix added
  int16_t mmmsgnum = 0;     // its message's index in config.mmmsg
  int16_t makexr = 0;       // highlighted make
  int16_t mktop = 0;        // make box's first row
  int16_t modelcnt = 0;     // models of the highlighted make
  int16_t modelxr = 0;      // highlighted (and loaded) model
  int16_t modtop = 0;       // model box's first row
  int16_t ln = 0;           // highlighted model's place in its make

  // model loading and the universal option file
  char stylefile[30] = "";               // the loaded model's style file
  char optionfile[12] = "option.YR ";    // the universal file's name
};
// The screens' catalogue, the state of the screens' engine, which only the
// screen folders name; the engine's code works on the catalogue it is given.
inline CatalogueState catalogue;

}  // namespace pricedesk
