// The program as a whole: switches, start-up, the main menu loop, shutdown.
#pragma once

#include <cstdint>

namespace pricedesk {

// The main menu remembers the entry chosen last between its calls.
struct MainMenu {
  int16_t opt = 0;
};
inline MainMenu mainmenu;

// Reads the switches into the global flags (first character of each argument).
void read_switches(int argc, char** argv);
// What the environment asks for: NO_COLOR (set, not empty) no colours and the
// monochrome attributes; PRICEDESK_MOUSE=0 no mouse, as the switch "n".
void read_environment();
// The main menu; returns the chosen entry 0..5, or 10 for Ctrl-F10.
int16_t operchoice();
// Start-up, menu loop and shutdown on whatever screen backend and key source
// are installed (the caller installs them).
void run_menu_loop();
// main(): installs the terminal backend and runs the program.
int run_program(int argc, char** argv);

}  // namespace pricedesk
