// The real terminal: an ncursesw backend for the screen and the keyboard.
#pragma once

namespace pricedesk {

struct TerminalOptions {
  bool mouse = true;   // report clicks and the wheel (the terminal's own selection needs Shift)
  bool colour = true;  // use the terminal's colours; false shows it as a monochrome one
};

// Starts curses on the controlling terminal, installs the screen backend and
// the key source, and arranges for the terminal to be given back sane at
// every exit (normal end, SIGINT, SIGTERM, SIGHUP, fatal signals).
// Returns false, with a message on stderr, when there is no usable terminal.
// A terminal larger than the screen shows it centred; Ctrl-L draws it anew.
bool terminal_open(const TerminalOptions& options = {});
// Gives the terminal back (idempotent).
void terminal_close();

}  // namespace pricedesk
