#include "catalogue/makescreen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalogue/modelload.h"
#include "engine/catalogue.h"
#include "platform/mouse.h"
#include "selection/state.h"
#include "selection/stylelist.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/conventions.h"
#include "ui/listcursor.h"

namespace pricedesk {

namespace {

constexpr int kMessages = static_cast<int>(sizeof config.mmmsg / sizeof config.mmmsg[0]);
constexpr int kModelLineWidth = 24;  // the inside of the model box
constexpr int kMakeColumn = 12;
constexpr int kModelColumn = 46;

const char* const kMakeFileHelp = "Up/Down=move  ENTER=choice";
const char* const kModelHelp = "UP/Down=Select    ENTER=choice    Esc/Left=previous menu";
const char* const kMakeHelp = "UP/Down=Select ENTER/Right=choice Esc/BkSp=previous menu";
const char* const kTitle = "SELECT MAKE AND MODEL  19%s";

void fill(uint16_t atr, int top, int left, int bottom, int right) {
  if (top > bottom) return;
  disp_blankbox(atr, static_cast<unsigned>(top), static_cast<unsigned>(left),
                static_cast<unsigned>(bottom), static_cast<unsigned>(right));
}

void put_at(int row, int col, const char* text) {
  disp_move(static_cast<unsigned>(row), static_cast<unsigned>(col));
  disp_puts(text);
}

void write_title() {
  disp_move(0, 25);
  disp_printf(kTitle, config.autoyear + 1);
}

// ---- make-file menu ------------------------------------------------------

int16_t makefile_entries() {
  int16_t n = config.makefilecnt;
  if (n > kMakeFileEntries) n = kMakeFileEntries;
  return n < 0 ? 0 : n;
}

int makefile_menu_top(int n) { return 10 - n / 2; }

void draw_makefile_menu(int n) {
  int top = makefile_menu_top(n);
  fill(colours.backatr, 0, 0, 24, 79);
  disp_box(0, colours.selectboxatr, static_cast<unsigned>(top), 25,
           static_cast<unsigned>(top + n + 1), 55);
  fill(colours.selectatr, top + 1, 26, top + n, 54);
  disp_setattr(colours.selectboxatr);
  put_at(top + n + 1, 27, kMakeFileHelp);
  disp_setattr(colours.selectatr);
  for (int i = 0; i < n; ++i) put_at(top + 1 + i, 27, config.makelst[i].title);
}

// Moves the highlight of the make-file menu; false when Esc left it.
bool choose_makefile(int n) {
  int16_t& opt = catalogue.detmake_opt;
  int top = makefile_menu_top(n);
  auto redraw = [top](int16_t e, bool on) {
    chgchoice(on ? 'R' : 'N', static_cast<int16_t>(top + 1 + e), 27, config.makelst[e].title);
  };
  redraw(opt, true);
  MenuPlace place{static_cast<int16_t>(top + 1), 26, 54,
                  [](int16_t e) { return config.makelst[e].title; }};
  return menu_keys(opt, static_cast<int16_t>(n), redraw, {key::Enter, key::Esc}, place) == key::Enter;
}

// ---- make and model boxes ------------------------------------------------

const makeinfo& current_make() { return catalogue.makelist[catalogue.makexr]; }

int16_t make_count() {
  int16_t m = catalogue.makecnt;
  if (m > kMaxMakes) m = kMaxMakes;
  return m < 0 ? 0 : m;
}

bool make_is_valid() { return catalogue.makexr >= 0 && catalogue.makexr < make_count(); }

// The models of the highlighted make that can be reached in the model table.
int16_t models_of_make() {
  if (!make_is_valid()) return 0;
  const makeinfo& m = current_make();
  if (m.modcnt <= 0 || m.modxr < 0 || m.modxr >= kMaxModels) return 0;
  int16_t cnt = m.modcnt;
  if (m.modxr + cnt > kMaxModels) cnt = static_cast<int16_t>(kMaxModels - m.modxr);
  return cnt;
}

int16_t box_lines(int16_t cnt) { return cnt > kModelBoxLines ? kModelBoxLines : cnt; }
int16_t page_first(int16_t pos) { return static_cast<int16_t>(pos - pos % kModelBoxLines); }
int16_t model_row(int16_t pos) {
  return static_cast<int16_t>(catalogue.modtop + pos - page_first(pos));
}

// "%-19s  %2dK"; a price of three digits or more gives up one of the blanks
// and the line never runs past the inside of the box.
void model_line(char* out, int16_t modxr) {
  const modellist& m = catalogue.models[modxr];
  char line[48];
  int len = std::snprintf(line, sizeof line, "%-19s  %2dK", m.model, m.kprice);
  if (len > kModelLineWidth) std::snprintf(line, sizeof line, "%-19s %dK", m.model, m.kprice);
  line[kModelLineWidth] = '\0';
  std::memcpy(out, line, kModelLineWidth + 1);
}

// The lines of the page of the model list that begins with position first.
void draw_model_page(int16_t first) {
  disp_setattr(colours.selectatr);
  int16_t modxr = current_make().modxr;
  for (int16_t i = 0; i < box_lines(catalogue.modelcnt); ++i) {
    int16_t pos = static_cast<int16_t>(first + i);
    if (pos >= catalogue.modelcnt) {
      fill(colours.selectatr, catalogue.modtop + i, kModelColumn, catalogue.modtop + i,
           kModelColumn + kModelLineWidth - 1);
      continue;
    }
    char line[kModelLineWidth + 1];
    model_line(line, static_cast<int16_t>(modxr + pos));
    put_at(catalogue.modtop + i, kModelColumn, line);
  }
}

void show_no_models() {
  disp_box(0, colours.selectatr, 10, 45, 15, 70);
  put_at(12, 50, "NO MODELS");
  put_at(13, 49, "AVAILABLEL");
}

// ---- model list ----------------------------------------------------------

void model_plain() {
  disp_setattr(colours.selectatr);
  chgmodchoice('N', model_row(catalogue.ln), kModelColumn, catalogue.modelxr);
}

void model_highlight() {
  chgmodchoice('R', model_row(catalogue.ln), kModelColumn, catalogue.modelxr);
}

// Moves the model highlight to position pos of the make, wrapping at both
// ends, and shows the page that holds it.
void move_model(int pos) {
  int16_t cnt = catalogue.modelcnt;
  if (pos < 0) pos = cnt - 1;
  if (pos >= cnt) pos = 0;
  int16_t old_page = page_first(catalogue.ln);
  model_plain();
  catalogue.ln = static_cast<int16_t>(pos);
  catalogue.modelxr = static_cast<int16_t>(current_make().modxr + pos);
  if (page_first(catalogue.ln) != old_page) draw_model_page(page_first(catalogue.ln));
  model_highlight();
}

void change_year(int delta) {
  int year = std::atoi(config.autoyear + 1) + delta;
  // The suffix holds a point and up to four characters; a year that would
  // not fit leaves it as it is.
  if (year < -999 || year > 9999) return;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%2d", year);
  std::memcpy(config.autoyear, suffix, std::strlen(suffix) + 1);
  write_title();
}

// Back from a model: the screen as it was, with the same make and model.
void redraw_after_model() {
  int16_t chosen = catalogue.modelxr;
  bldmakescr();
  dispmake();
  hilitemake();
  dispmodel();
  catalogue.modelxr = chosen;
  int16_t page = page_first(catalogue.ln);
  if (page != 0) draw_model_page(page);
  model_highlight();
}

void move_make_to(int next) {
  disp_setattr(colours.selectatr);
  chgchoice('N', static_cast<int16_t>(catalogue.mktop + catalogue.makexr), kMakeColumn,
            current_make().make);
  catalogue.makexr = static_cast<int16_t>(next);
  hilitemake();
}

// One input on the make list: Up and Down wrap at the ends, a letter goes
// to the next make starting with it, the mouse as lists take it.  Returns
// Enter or Esc when it leaves the list, else 0.
int16_t make_input(int16_t k) {
  switch (k) {
    case key::Right:
    case key::Enter: return key::Enter;
    case key::Backspace:
    case key::Esc: return key::Esc;
    default: break;
  }
  int16_t m = make_count();
  if (m == 0) return 0;
  auto name = [](int16_t e) { return static_cast<const char*>(catalogue.makelist[e].make); };
  const ListPlace place{catalogue.mktop, m, 11, 29, 0, name};
  ListIntent intent = list_intent(k, catalogue.makexr, m, place);
  int16_t next = ListCursor{catalogue.makexr, m, true}.target(intent);
  if (next < 0) return 0;
  move_make_to(next);
  return intent.kind == ListIntent::Choose ? key::Enter : 0;
}

// Up, Down, the letters and the mouse on the model list, which wraps at its
// ends; true when the input asks for the highlighted model to be priced (a
// double click).
bool model_list_input(int16_t k) {
  int16_t cnt = catalogue.modelcnt;
  int16_t first = current_make().modxr;
  auto name = [first](int16_t e) { return static_cast<const char*>(catalogue.models[first + e].model); };
  const ListPlace place{catalogue.modtop, box_lines(cnt), kModelColumn,
                        kModelColumn + kModelLineWidth - 1, page_first(catalogue.ln), name};
  ListIntent intent = list_intent(k, catalogue.ln, cnt, place);
  int16_t next = ListCursor{catalogue.ln, cnt, true}.target(intent);
  if (next < 0) return false;
  move_model(next);
  return intent.kind == ListIntent::Choose;
}

}  // namespace

int16_t procmodel(int16_t modelxr) {
  if (!load_model(book, catalogue, config, modelxr)) return 0;
  selection.listed_make = catalogue.makexr;
  selection.listed_model = modelxr;
  do {
    refresh_working_pricebook(book);
    displaystyle(0);
  } while (selectstyle() != 0);
  return 0;
}

int16_t detmake() {
  int16_t n = makefile_entries();
  if (n <= 1) {
    catalogue.detmake_opt = 0;
  } else {
    if (catalogue.detmake_opt < 0 || catalogue.detmake_opt >= n) catalogue.detmake_opt = 0;
    draw_makefile_menu(n);
    if (!choose_makefile(n)) return -1;
  }
  build_makefile_name(config, catalogue.detmake_opt, catalogue.makefile, sizeof catalogue.makefile);
  catalogue.mmmsgnum = catalogue.detmake_opt;
  return catalogue.detmake_opt;
}

void bldmakescr() {
  disp_move(0, 0);
  disp_eeop();
  disp_box(0, colours.backatr, 0, 0, 24, 79);
  fill(colours.backatr, 1, 1, 23, 78);
  if (catalogue.nofile) put_at(15, 1, "No Price data for these Auto on this disk/directory.");
  disp_setattr(colours.backatr);
  write_title();
  put_at(24, 10, kModelHelp);
  if (catalogue.mmmsgnum < 0 || catalogue.mmmsgnum >= kMessages) return;
  const char* msg = config.mmmsg[catalogue.mmmsgnum].mmsg;
  if (!msg[0]) return;
  put_at(2, 40 - static_cast<int>(std::strlen(msg)) / 2, msg);
}

int16_t dispmake() {
  int16_t m = make_count();
  int first = (26 - m) / 2;
  disp_box(0, colours.selectboxatr, static_cast<unsigned>(first - 1), 10,
           static_cast<unsigned>(first + m), 30);
  fill(colours.selectatr, first, 11, first + m - 1, 29);
  disp_setattr(colours.selectboxatr);
  put_at(first - 1, 18, "MAKE");
  disp_setattr(colours.selectatr);
  for (int i = 0; i < m; ++i) {
    disp_move(static_cast<unsigned>(first + i), kMakeColumn);
    disp_printf("%s", catalogue.makelist[i].make);
  }
  catalogue.mktop = static_cast<int16_t>(first);
  return catalogue.mktop;
}

void hilitemake() {
  if (!make_is_valid()) return;
  chgchoice('R', static_cast<int16_t>(catalogue.mktop + catalogue.makexr), kMakeColumn,
            current_make().make);
}

int16_t dispmodel() {
  fill(colours.backatr, 3, 45, 22, 70);
  disp_setattr(colours.selectboxatr);
  catalogue.modelcnt = models_of_make();
  catalogue.modelxr = make_is_valid() ? current_make().modxr : 0;
  if (catalogue.modelcnt == 0) {
    show_no_models();
    return 0;
  }
  int16_t lines = box_lines(catalogue.modelcnt);
  catalogue.modtop = static_cast<int16_t>((26 - lines) / 2);
  disp_box(0, colours.selectboxatr, static_cast<unsigned>(catalogue.modtop - 1), 45,
           static_cast<unsigned>(catalogue.modtop + lines), 70);
  put_at(catalogue.modtop - 1, 53, "MODEL");
  draw_model_page(0);
  return catalogue.modelcnt;
}

void chgmodchoice(char opt, int16_t line, int16_t lside, int16_t modxr) {
  if (modxr < 0 || modxr >= kMaxModels) return;
  char text[kModelLineWidth + 1];
  model_line(text, modxr);
  chgchoice(opt, line, lside, text);
}

int16_t selmake() {
  disp_setattr(colours.backatr);
  put_at(24, 10, kMakeHelp);
  int16_t pending = 0;  // a mouse event met while keys were thrown away
  for (;;) {
    if (!pending && !kb_hit()) dispmodel();
    int16_t k = pending ? pending : getinput();
    pending = 0;
    // A held-down key moves one make per pass; the preview waits for a pause.
    // The mouse is not held down: its events are kept.
    while (kb_hit()) {
      int16_t more = getinput();
      if (mouse::is_event(more)) {
        pending = more;
        break;
      }
    }
    if (int16_t leave = make_input(k)) return leave;
  }
}

int16_t selmodel() {
  disp_setattr(colours.backatr);
  put_at(24, 10, kModelHelp);
  if (catalogue.modelcnt <= 0) return key::Esc;
  catalogue.ln = static_cast<int16_t>(catalogue.modelxr - current_make().modxr);
  model_highlight();
  for (;;) {
    int16_t k = getinput();
    if (model_list_input(k)) k = key::Enter;
    switch (k) {
      case key::Enter:
        procmodel(catalogue.modelxr);
        redraw_after_model();
        break;
      case key::Left:
      case key::Backspace:
      case key::Esc: model_plain(); return key::Esc;
      case key::Plus: change_year(1); break;
      case key::Minus: change_year(-1); break;
      default: break;
    }
  }
}

}  // namespace pricedesk
