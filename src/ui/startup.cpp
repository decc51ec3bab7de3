/*
 * Brings up the display, then the colours, then the configuration, and asks for the owner's name
 * if the configuration scan found none.
 */
#include "ui/startup.h"

#include <cstdint>
#include <cstdio>

#include "platform/screen.h"
#include "shell/config.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/title.h"

namespace pricedesk {

namespace {
bool colour_mode(int mode) {
  return mode == 3 || mode == 4 || mode == 13 || mode == 14 || mode == 16;
}
}  // namespace

void read_colour_scheme() {
  // Zeroed, so a number sscanf does not reach gives attribute 0.
  unsigned v[13] = {};
  std::sscanf(colscr, "%x %x %x %x %x %x %x %x %x %x %x %x %x ", &v[0], &v[1], &v[2], &v[3],
              &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12]);
  // Must stand in the order of the numbers in colscr: the sixth, 4A, goes to msgatr.
  uint16_t* fields[13] = {&colours.logoatr,    &colours.fileatr,   &colours.backatr,
                          &colours.selectboxatr, &colours.selectatr, &colours.msgatr,
                          &colours.sumfixatr,  &colours.sumvaratr, &colours.optfixatr,
                          &colours.optselatr,  &colours.optincatr, &colours.optspecatr,
                          &colours.dataatr};
  for (int i = 0; i < 13; ++i) *fields[i] = static_cast<uint16_t>(v[i]);
}

void init() {
  disp_open();
  if (switches.fscreen == 0) disp_usebios();
  // colour_mode does not accept 7, so either switch leaves the colours as they were.
  int mode = (switches.fscreen == 0 || switches.mono == 1) ? 7 : disp_getmode();
  if (colour_mode(mode)) read_colour_scheme();
  disp_hidecursor();

  ConfigScan scan;
  // A failed load is reported on the screen and start-up goes on.
  if (!load_config(config, scan)) disp_printf("IO error %s \n", config.conffile);
  if (scan.nouser) blduserid();
}

}  // namespace pricedesk
