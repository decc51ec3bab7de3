/*
 * Puts the program's global state back between tests in one process. State structs are overwritten
 * with fresh ones, while resources held through them are released beforehand; the platform layers
 * are reset last.
 */
#include "support/reset.h"

#include "app/program.h"
#include "app/quotescreens.h"
#include "engine/catalogue.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "pricebook/pricebook.h"
#include "selection/buildlog.h"
#include "selection/reldisplays.h"
#include "selection/state.h"
#include "shell/config.h"
#include "shell/notices.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/conventions.h"
#include "ui/hints.h"

namespace pricedesk::test {

void reset_program_state() {
  switches = Switches{};
  config = Config{};
  colours = Colours{};
  // Must come before the assignment below, which would overwrite the only handle used here to
  // close the file.
  if (catalogue.makesfp) dos_close(catalogue.makesfp);
  catalogue = CatalogueState{};
  selection = SelectionState{};
  buildlog = BuildLog{};
  quotes_ui = QuotesUi{};
  mainmenu = MainMenu{};
  hints = Hints{};
  // Both releases need the pointers still in book, so they precede its replacement.
  release_pricebooks(book);
  release_univdata(book);
  book = PriceBookState{};
  fgetl_last = LastLine{};
  set_notice_sink(nullptr);
  set_message_display(show_message_box);
  set_requirement_display(show_requirement_box);
  record_stack_base(nullptr);
  terminal_close();
  keyboard_reset();
  prn_reset();
  screen_reset();
}

}  // namespace pricedesk::test
