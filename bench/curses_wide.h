// ncursesw with its wide-character calls, wherever the system puts it.
#pragma once

#define NCURSES_WIDECHAR 1
#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#else
#include <curses.h>
#endif
