// Program-wide state of the shell: the command-line switches, the
// configuration file's values and the colour attributes.  Each is one
// struct, so a test puts it back to its initial state in one assignment.
#pragma once

#include <cstdint>

namespace pricedesk {

struct Switches {
  int16_t debug = 0;
  int16_t fscreen = 1;
  int16_t mono = 0;
  int16_t meminfo = 0;
  uint8_t List = 0;
  uint8_t Quit = 1;
};
inline Switches switches;

// The price display mode in force, read by every layer that shows or
// prints an invoice figure.
struct PriceMode {
  // Dealer's list-prices-only mode: set from the l switch each time a make
  // file is read; invoice prices are then shown and printed as blanks.
  char Dealer = 0;
};
inline PriceMode price_mode;

struct makeentry {
  char title[26];
  char filename[30];
};

struct msgbuf {
  char mmsg[70];
};

struct Config {
  char autoyear[6] = ".93 ";
  char conffile[12] = "config.YR ";
  char stylefilepfx[18] = "";
  makeentry makelst[5] = {};
  int16_t makefilecnt = 0;
  msgbuf mmmsg[4] = {};
  int16_t mmmsgcnt = 0;
  char userid[60] = "";
};
inline Config config;

// The thirteen screen attributes; the defaults are the monochrome set.
struct Colours {
  uint16_t logoatr = 0x70;
  uint16_t fileatr = 0x07;
  uint16_t backatr = 0x07;
  uint16_t selectboxatr = 0x70;
  uint16_t selectatr = 0x70;
  uint16_t msgatr = 0x70;
  uint16_t sumfixatr = 0x70;
  uint16_t sumvaratr = 0x07;
  uint16_t optfixatr = 0x70;
  uint16_t optselatr = 0x07;
  uint16_t optincatr = 0x0F;
  uint16_t optspecatr = 0x07;
  uint16_t dataatr = 0x07;
};
inline Colours colours;

}  // namespace pricedesk
