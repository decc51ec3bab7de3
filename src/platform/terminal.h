// The real terminal: an ncursesw backend for the screen and the keyboard.
#pragma once

namespace pricedesk {

// Starts curses on the controlling terminal, installs the screen backend and
// the key source, and arranges for the terminal to be given back sane at
// every exit (normal end, SIGINT, SIGTERM, SIGHUP, fatal signals).
// Returns false, with a message on stderr, when there is no usable terminal.
bool terminal_open();
// Gives the terminal back (idempotent).
void terminal_close();

}  // namespace pricedesk
