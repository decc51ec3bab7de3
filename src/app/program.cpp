/*
 * Runs an interactive session, from start-up switches to the closing of the screen. The command
 * line is read first, then the environment, and both fill the shared switches that the terminal
 * options are taken from. The menu loop then alternates between asking for an entry and carrying
 * it out, until an entry asks to end. The highlighted entry lives in the shared mainmenu, so the
 * menu comes back where the user left it.
 */
#include "app/program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/quotescreens.h"
#include "catalogue/pricedriver.h"
#include "loan/loantable.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "pricebook/pricebook.h"
#include "selection/reldisplays.h"
#include "shell/config.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/conventions.h"
#include "ui/hints.h"
#include "ui/startup.h"
#include "ui/title.h"
#include "ui/viewer.h"

namespace pricedesk {

namespace {

constexpr int kEntries = 6;
constexpr int kFirstRow = 6;
constexpr int kEntryCol = 30;
// Lies outside the entries 0 to 5, so leaving by Ctrl-F10 can't be mistaken for a menu choice.
constexpr int16_t kExit = 10;

// The order is a contract with dispatch(): a text's index is the number switched on there, so
// moving one means moving its case too.
const char choice[kEntries][28] = {
    " Users Guide  ", " Price Auto   ", " Loan Table   ",
    " Quit         ", " Order Form   ", " Read Me File ",
};

// Our own keys, on rows the menu leaves blank: F7 under the box, and once
// the options screen has been seen, its own new keys at the foot.
constexpr char kSavedQuotesKey[] = "F7=Saved quotes";
constexpr char kOptionKeysHint[] =
    "On the options screen: F7=Save quote  Alt-D=Deal worksheet  /=Find  F1=Help";

// Halves the length in whole numbers: the 15 characters of "F7=Saved quotes" start at column 40 -
// 7 = 33.
void put_centred(unsigned row, const char* text) {
  disp_move(row, static_cast<unsigned>(40 - static_cast<int>(std::strlen(text)) / 2));
  disp_puts(text);
}

void draw_new_keys() {
  disp_setattr(colours.backatr);
  put_centred(13, kSavedQuotesKey);
  if (hints.options_seen) put_centred(23, kOptionKeysHint);
  // Leaves the menu's own attribute set again for whatever is written next.
  disp_setattr(colours.selectatr);
}

void draw_menu() {
  disp_move(0, 0);
  disp_setattr(colours.backatr);
  disp_eeop();
  disp_box(0, colours.backatr, 0, 0, 24, 79);
  disp_box(0, colours.selectboxatr, 5, 25, 12, 55);
  disp_setattr(colours.selectboxatr);
  disp_move(5, 35);
  disp_puts("SELECT OPTION");
  disp_move(12, 27);
  disp_puts("Up/Down=move  ENTER=choice");
  // Rows 6 to 11 hold exactly the six entries; a seventh would land on the box's bottom line, row
  // 12.
  disp_blankbox(colours.selectatr, 6, 26, 11, 54);
  disp_setattr(colours.selectatr);
  for (int i = 0; i < kEntries; ++i) {
    disp_move(static_cast<unsigned>(kFirstRow + i), kEntryCol);
    disp_puts(choice[i]);
  }
  draw_new_keys();
}

void highlight(int16_t entry, bool on) {
  chgchoice(on ? 'R' : 'N', static_cast<int16_t>(kFirstRow + entry), kEntryCol, choice[entry]);
}

void show_size_information() {
  if (switches.meminfo) dispmsgf("Buff size or data = %d", static_cast<int>(sizeof(bigbuf)));
}

// Carries out one menu choice; false when the program is to end.
bool dispatch(int16_t func) {
  switch (func) {
    case 0: info('i'); break;
    case 1: price(); break;
    case 2: getintdata(); break;
    case 3:
      // With the switch "q" this entry shows the logo and the menu goes on; Ctrl-F10 still ends
      // the program.
      if (switches.Quit) return false;
      logo();
      break;
    case 4: info('o'); break;
    case 5: info('r'); break;
    case kExit: return false;
    default: kvlogerr(1, "func"); break;
  }
  return true;
}

void shutdown() {
  disp_setattr(0x07);
  disp_move(0, 0);
  disp_eeop();
  disp_showcursor();
  disp_showcursor();
  disp_close();
}

}  // namespace

void read_switches(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // Only the first character counts, so "debug" works like "d", while "-d" and an empty argument
    // fall to the default and are ignored.
    switch (argv[i][0]) {
      case 'd': case 'D': switches.debug = 1; break;
      case 'b': case 'B': switches.fscreen = 0; break;
      case 'm': case 'M': switches.mono = 1; break;
      case 's': case 'S': switches.meminfo = 1; break;
      case 'l': case 'L': switches.List = 1; break;
      case 'q': case 'Q': switches.Quit = 0; break;
      case 'n': case 'N': switches.mouse = 0; break;
      default: break;
    }
  }
}

// Called after read_switches(), and only turns colour and mouse off, so it never undoes a switch.
void read_environment() {
  // The convention of NO_COLOR: set and not empty, whatever its value.
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color && no_color[0]) {
    switches.colour = 0;
    switches.mono = 1;
  }
  const char* mouse = std::getenv("PRICEDESK_MOUSE");
  if (mouse && std::strcmp(mouse, "0") == 0) switches.mouse = 0;
}

int16_t operchoice() {
  draw_menu();
  highlight(mainmenu.opt, true);
  // F7, beyond the menu's own keys: the saved quotes, then the menu again.
  MenuPlace place{kFirstRow, 26, 54, [](int16_t e) { return choice[e]; }};
  for (;;) {
    int16_t k =
        menu_keys(mainmenu.opt, kEntries, highlight, {key::Enter, key::CtrlF10, key::F7}, place);
    if (k != key::F7) return k == key::Enter ? mainmenu.opt : kExit;
    // That screen draws over the whole display, hence the full redraw and new highlight before the
    // next key.
    saved_quotes_screen();
    draw_menu();
    highlight(mainmenu.opt, true);
  }
}

void run_menu_loop() {
  init();
  install_quote_hooks();
  logo();
  show_size_information();
  int16_t run = 1;
  while (run) {
    if (!dispatch(operchoice())) run = 0;
  }
  shutdown();
}

int run_program(int argc, char** argv) {
  char stack_mark = 0;
  record_stack_base(&stack_mark);
  set_message_display(show_message_box);
  set_requirement_display(show_requirement_box);
  read_switches(argc, argv);
  read_environment();
  TerminalOptions terminal;
  terminal.mouse = switches.mouse != 0;
  terminal.colour = switches.colour != 0;
  // Without a terminal the menu never starts, and the exit code is 1.
  if (!terminal_open(terminal)) return 1;
  run_menu_loop();
  terminal_close();
  return 0;
}

}  // namespace pricedesk
