#include "catalogue/pricedriver.h"

#include "catalogue/makescreen.h"
#include "engine/catalogue.h"
#include "engine/makefile.h"
#include "engine/univfile.h"
#include "pricebook/pricebook.h"
#include "shell/notices.h"
#include "shell/state.h"
#include "ui/conventions.h"

namespace pricedesk {

namespace {

// Reads the make file just chosen and draws the screen with its first make
// highlighted.
void open_make_screen() {
  makeinit(book, catalogue, config);
  catalogue.makexr = 0;
  bldmakescr();
  dispmake();
  hilitemake();
}

// The make and model screen until the user leaves it; going back from the
// make list reopens the make-file menu when there is one.
void select_make_and_model() {
  open_make_screen();
  for (;;) {
    int16_t k = selmake();
    if (k == key::Esc) {
      if (config.makefilecnt <= 1 || detmake() < 0) return;
      open_make_screen();
    } else if (k == key::Enter && dispmodel() > 0) {
      selmodel();
    }
  }
}

void close_make_file() {
  if (!catalogue.makesfp) return;
  dos_close(catalogue.makesfp);
  catalogue.makesfp = nullptr;
}

void release_run() {
  release_pricebooks(book);
  release_univdata(book);
  book.univdataflg = 0;
}

}  // namespace

int16_t begin_pricing_run() {
  if (!book.univdataflg && !load_univfile(book, catalogue, config)) return -1;
  if (alloc_pricebooks(book)) return 1;
  notice_box(NoticeKind::OutOfMemory, " Memory allocation error, can not process cars");
  return 0;
}

void end_pricing_run() {
  close_make_file();
  release_run();
}

int16_t price() {
  int16_t begun = begin_pricing_run();
  if (begun < 0) return -1;
  if (begun > 0 && detmake() >= 0) select_make_and_model();
  end_pricing_run();
  return 0;
}

}  // namespace pricedesk
