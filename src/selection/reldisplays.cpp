#include "selection/reldisplays.h"

#include <cstdio>

#include "engine/optionrules.h"
#include "platform/rowfit.h"
#include "pricebook/pricebook.h"
#include "selection/state.h"
#include "shell/config.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/conventions.h"

namespace pricedesk {

namespace {

constexpr int kFirstRow = 12;  // first entry row of the relation displays
constexpr int kEndRow = 23;    // the frame's bottom row: entries stop above it
constexpr int kTextWidth = 96;

// Where a display stands in its sequence of items.
struct ItemCursor {
  int16_t rec = 0;
  int16_t rel = 0;
};

// Takes the display's next item, if any: the text to show, or an empty text
// for an item that is taken but not shown.
using NextItem = bool (*)(ItemCursor& cur, int16_t entry, char* text, size_t size);

enum class DownRule { WhenMoreItems, Always };
enum class RestartRule { WhenRowsWritten, Always, WhenPageOverflowed };

struct RelDisplay {
  const char* title;
  int titlecol;
  bool selecting;  // subject line "Selecting option ..." rather than "Option ..."
  int subjectcol;
  int textcol;
  int ownkey;
  DownRule down;
  RestartRule restart;
  ItemCursor start;
  NextItem next;
};

const char* description(const option& rec) { return datatext(book, rec.descriptxr); }

// Writes text at row, col without running past the frame's right edge
// (the frame stands at column 78).
void put_clipped(int row, int col, const char* text) {
  disp_move(static_cast<unsigned>(row), static_cast<unsigned>(col));
  disp_puts(fit_row(text, static_cast<size_t>(78 - col)).c_str());
}

void draw_frame(const RelDisplay& d, int16_t entry) {
  const uint8_t atr = static_cast<uint8_t>(colours.dataatr);
  const uint8_t rev = revatr(atr);
  disp_blankbox(atr, 10, 1, 23, 78);
  disp_box(1, rev, 10, 1, 23, 78);
  disp_setattr(rev);
  disp_move(10, static_cast<unsigned>(d.titlecol));
  disp_puts(d.title);
  disp_move(23, 25);
  disp_puts("DOWN/HOME=more  ESC=return");
  disp_setattr(atr);
  char text[kTextWidth];
  const char* desc = description(book.base->options[entry]);
  if (d.selecting)
    std::snprintf(text, sizeof text, "Selecting option  #%3d  %-40s", entry + 1, desc);
  else
    std::snprintf(text, sizeof text, "Option  #%3d  %-40s", entry + 1, desc);
  put_clipped(11, d.subjectcol, text);
}

// Lists, pages and restarts until the user leaves; shared by the three
// displays, which differ only in their items and their Down/Home rules.
void run_display(const RelDisplay& d, int16_t entry) {
  draw_frame(d, entry);
  ItemCursor cur = d.start;
  int line = kFirstRow, taken = 0;
  char text[kTextWidth];
  // Only items that would be shown count: Down past the last one does nothing.
  auto items_remain = [&] {
    ItemCursor peek = cur;
    while (d.next(peek, entry, text, sizeof text))
      if (text[0]) return true;
    return false;
  };
  for (;;) {
    while (line < kEndRow && d.next(cur, entry, text, sizeof text)) {
      ++taken;
      if (!text[0]) continue;
      put_clipped(line, d.textcol, text);
      ++line;
    }
    if (line == kFirstRow) {
      disp_move(12, 6);
      disp_puts("No entries for this option.");
    }
    // Standard input is flushed before each key: what line input read
    // ahead.  Keys waiting for getkey stay queued and act in order.
    int k = getkey();
    if (k == 27 || k == 8 || k == d.ownkey) return;
    if (k == key::Down) {
      bool may = d.down == DownRule::Always || items_remain();
      if (line == kEndRow && may) {
        line = kEndRow - 1;
        disp_scroll(1, kFirstRow, 2, kEndRow - 1, 77, 0x07);
      }
    } else if (k == key::Home || k == key::Up) {
      bool may = d.restart == RestartRule::Always ||
                 (d.restart == RestartRule::WhenRowsWritten && line > kFirstRow) ||
                 (d.restart == RestartRule::WhenPageOverflowed && taken > kEndRow - kFirstRow);
      if (may) {
        line = kFirstRow;
        cur = d.start;
        taken = 0;
      }
    }
  }
}

// Inclusion display: every "s" or "i" relation aimed at the subject, held
// by an option that is available.
bool next_inclusion(ItemCursor& cur, int16_t entry, char* text, size_t size) {
  for (; cur.rec < record_count(*book.base); ++cur.rec, cur.rel = 0) {
    const option& owner = book.base->options[cur.rec];
    if (owner.stat == status::kUnavailable) continue;
    auto rels = relations_of(*book.base, owner);
    if (cur.rel >= static_cast<int16_t>(rels.size())) continue;
    const iedata& rel = rels[static_cast<size_t>(cur.rel++)];
    text[0] = 0;
    if (rel.ref == entry && (rel.type == 's' || rel.type == 'i'))
      std::snprintf(text, size,
                    rel.type == 's' ? "Option is selected by  #%d   %-40s"
                                    : "Option is included in  #%d   %-40s",
                    cur.rec + 1, description(owner));
    return true;
  }
  return false;
}

// Change display: the records the subject's trial selection has changed.
bool next_change(ItemCursor& cur, int16_t entry, char* text, size_t size) {
  if (cur.rec >= record_count(*book.base)) return false;
  const option& rec = book.base->options[cur.rec];
  text[0] = 0;
  if (rec.refline == entry + 1 && is_set_by_relation(rec.stat))
    std::snprintf(text, size, " Changes status of  #%3d  to  '%c'  %-40s ", cur.rec + 1,
                  rec.stat, description(rec));
  ++cur.rec;
  return true;
}

// Requirement display: the subject's own requirements on available records.
bool next_requirement(ItemCursor& cur, int16_t entry, char* text, size_t size) {
  auto rels = relations_of(*book.base, book.base->options[entry]);
  if (cur.rel >= static_cast<int16_t>(rels.size())) return false;
  const iedata& rel = rels[static_cast<size_t>(cur.rel++)];
  text[0] = 0;
  const option* t = record_in(*book.base, rel.ref);
  if (!t || t->stat == status::kUnavailable) return true;
  if (rel.type == 'N')
    std::snprintf(text, size, " Requires               #%3d   %-40s ", rel.ref + 1,
                  description(*t));
  else if (rel.type == 'n' || rel.type == '1' || rel.type == '2')
    std::snprintf(text, size, " Requires one of '%c'   #%3d   %-40s ", rel.type, rel.ref + 1,
                  description(*t));
  return true;
}

}  // namespace

int16_t dispincinfo(int16_t entry) {
  if (!record_in(*book.base, static_cast<uint16_t>(entry))) return 0;
  const RelDisplay d{"DISPLAY OPTIONS THAT INCLUDE SELECTED OPTION", 15, false, 15, 3, key::F5,
                     DownRule::WhenMoreItems, RestartRule::WhenRowsWritten,
                     ItemCursor{book.base->stylecnt, 0}, next_inclusion};
  run_display(d, entry);
  return 0;
}

int16_t dispinclopt(int16_t entry) {
  option* subject = record_in(*book.base, static_cast<uint16_t>(entry));
  if (!subject) return 0;
  bigbuf& b = (*book.base);
  const int16_t first = b.stylecnt, cnt = record_count(*book.base);
  // The trial starts from the statuses as loaded for the style; what the
  // trial's recomputation does to hand-set records (their kByHand mark and
  // shown prices) is put back as well, since the recomputation that ends
  // the display cannot work those out again.
  char savestat[kMaxRecords];
  int16_t saverefline[kMaxRecords];
  int32_t savecost[kMaxRecords], savelist[kMaxRecords];
  for (int16_t i = first; i < cnt; ++i) {
    option& rec = b.options[i];
    savestat[i] = rec.stat;
    saverefline[i] = rec.refline;
    savecost[i] = rec.discost;
    savelist[i] = rec.dislist;
    rec.stat = rec.orgstat;
  }
  subject->stat = status::kSelected;
  const int16_t orgref = subject->refline;
  subject->refline = kOnTrial;
  redoopt(*book.base);

  const RelDisplay d{"DISPLAY OPTIONS INFORMATION", 25, true, 10, 2, key::F4,
                     DownRule::Always, RestartRule::Always, ItemCursor{first, 0}, next_change};
  run_display(d, entry);

  for (int16_t i = first; i < cnt; ++i) {
    option& rec = b.options[i];
    rec.stat = savestat[i];
    if (i != entry && is_by_hand(saverefline[i])) {
      rec.refline = saverefline[i];
      rec.discost = savecost[i];
      rec.dislist = savelist[i];
    }
  }
  subject->refline = orgref;
  redoopt(*book.base);
  return 0;
}

int16_t show_requirement_box(const Notice& notice) {
  BoxOverlay box(2, 0x07, 2, 10, 6, 70);
  disp_setattr(0x70);
  disp_move(2, 30);
  disp_puts("REQUIRMENT ERROR");
  disp_setattr(0x07);
  disp_move(4, 20);
  disp_puts(notice.line1 ? notice.line1 : "");
  int16_t shown = dispoptreq(notice.record);
  box.close();
  return shown;
}

int16_t dispoptreq(int16_t entry) {
  if (selection.dispreqopt == 0) return 0;
  if (!record_in(*book.base, static_cast<uint16_t>(entry))) return 0;
  const RelDisplay d{"DISPLAY REQUIRED INFORMATION", 25, true, 10, 2, key::F6,
                     DownRule::WhenMoreItems, RestartRule::WhenPageOverflowed, ItemCursor{},
                     next_requirement};
  run_display(d, entry);
  return 0;
}

namespace {

constexpr int kHelpPiece = 56;  // 55 characters and the terminating zero

// Fills the help box with the next page; false once the text has ended.
bool show_help_page(DosFile* fp, bool ended) {
  disp_blankbox(0x70, 13, 11, 21, 69);
  char piece[kHelpPiece];
  for (int row = 13; row <= 21 && !ended; ++row) {
    if (!fgetl(piece, kHelpPiece, fp)) {
      ended = true;
      break;
    }
    for (char* p = piece; *p; ++p)
      if (*p == '\n') *p = 0;
    disp_move(static_cast<unsigned>(row), 12);
    disp_puts(piece);
  }
  return ended;
}

}  // namespace

int16_t opthelp() {
  BoxOverlay box(0, 0x70, 12, 10, 22, 70);
  disp_move(22, 25);
  disp_puts("Home/PgDn=scrol    Esc=exit");
  DosFileOwner help(dos_open("helpfile.txt", "r"));
  DosFile* fp = help.get();
  if (!fp) {
    dispmsg(" No help file", nullptr);
  } else {
    // Standard input is flushed here and after each key: what line input
    // read ahead.  Keys waiting for getkey stay queued, so PgDn typed three
    // times pages three times.
    // Once "*eof" or the end of the file is met, later pages stay blank
    // instead of reading on past the end marker.
    bool ended = show_help_page(fp, false);
    for (;;) {
      int k = getkey();
      if (k == 27 || k == 8) break;
      if (k == key::PgDn) {
        ended = show_help_page(fp, ended);
      } else if (k == key::PgUp || k == key::Home) {
        dos_seek(fp, 0);
        ended = show_help_page(fp, false);
      }
    }
  }
  box.close();
  return 0;
}

}  // namespace pricedesk
