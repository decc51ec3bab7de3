// Program-wide state every layer reads: the command-line switches and the
// configuration file's values (the screens' colour attributes are in
// ui/colours.h).  Each is one struct, so a test puts it back to its initial
// state in one assignment.
// The switches are each thread's own; the readers take the configuration
// they work with as an argument.
#pragma once

#include <cstdint>

namespace pricedesk {

// The command-line switches (see read_switches).
struct Switches {
  int16_t debug = 0;    // "d": data diagnostics, the dump keys
  int16_t fscreen = 1;  // 0 with "b": plain output, terminal line drawing
  int16_t mono = 0;     // "m": monochrome attributes
  int16_t meminfo = 0;  // "s": size and memory figures
  uint8_t List = 0;     // "l": list prices only
  uint8_t Quit = 1;     // 0 with "q": Quit shows the title, only Ctrl-F10 ends
  int16_t mouse = 1;    // 0 with "n" or PRICEDESK_MOUSE=0: the mouse left to the terminal
  int16_t colour = 1;   // 0 with NO_COLOR: the terminal's colours unused (mono is 1 too)
};
inline thread_local Switches switches;

// A make file of the configuration ("M" line).
struct makeentry {
  char title[26];     // shown in the make-file menu
  char filename[30];  // without the year suffix
};

// A message of the configuration ("m" line), shown on the make screen.
struct msgbuf {
  char mmsg[70];
};

// The configuration file's values.
struct Config {
  char autoyear[6] = ".93 ";          // the year suffix ("Y" line)
  char confyear[6] = ".93 ";          // autoyear as the configuration set it: "+" and "-"
                                      // on the model list change only autoyear
  char conffile[12] = "config.YR ";   // the configuration file's name
  char stylefilepfx[18] = "";         // style file name prefix ("L" line)
  makeentry makelst[5] = {};          // the make-file menu's entries ("M" lines)
  int16_t makefilecnt = 0;            // entries of makelst in use
  msgbuf mmmsg[4] = {};               // the make screen's messages ("m" lines)
  int16_t mmmsgcnt = 0;               // entries of mmmsg in use
  char userid[60] = "";               // the owner line's text
};
// The screens' configuration, the state of the screens' engine.
inline Config config;


}  // namespace pricedesk
