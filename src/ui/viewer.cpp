#include "ui/viewer.h"

#include <cstring>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shell/config.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/conventions.h"
#include "ui/listcursor.h"

namespace pricedesk {

namespace {

struct TextFile {
  int16_t letter;
  const char* name;
  char prsv;
};

constexpr char infofile[] = "guide.txt";
constexpr char orderfile[] = "order.txt";
constexpr char readmefile[] = "readme.txt";
constexpr TextFile kTextFiles[] = {
    {'i', infofile, 's'}, {'o', orderfile, 'p'}, {'r', readmefile, 'p'}};

constexpr int kPageRows = 23;
constexpr int kMaxLines = 298;
constexpr int kLineLimit = 80;
constexpr int kShownChars = 77;
constexpr int kTextCol = 2;
constexpr int kMaxScroll = 20;
constexpr int kLastWindowLines = 20;  // End leaves this many lines after the top one
constexpr int kPageStep = 18;

// The viewer's open text: the line index and the number of lines.
struct Text {
  DosFile* dfp;
  long linefpt[kMaxLines + 2];
  int16_t linecnt;
};

bool ends_text(const char* line) { return line == nullptr || line[0] == '>'; }

// One text line as it appears on its row: tabs expanded, codes that would
// move the cursor off the row shown as blanks, cut to the page's width.  A
// form-feed line only marks a printer page and shows empty.
void show_line(int row, const char* line) {
  if (line[0] == '\f') return;
  char shown[kShownChars + 1];
  int n = 0;
  for (const char* p = line; *p && n < kShownChars; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\t') {
      do shown[n++] = ' ';
      while (n < kShownChars && (n + kTextCol) % 8 != 0);
    } else if (c != 127) {
      bool moves = c == 7 || c == 8 || (c >= 10 && c <= 13);
      shown[n++] = moves ? ' ' : static_cast<char>(c);
    }
  }
  shown[n] = 0;
  disp_move(static_cast<unsigned>(row), kTextCol);
  disp_puts(shown);
}

void blank_page() {
  disp_blankbox(colours.fileatr, 1, 1, kPageRows, 78);
}

void draw_frame() {
  disp_move(0, 0);
  disp_eeop();
  uint8_t rev = revatr(static_cast<uint8_t>(colours.fileatr));
  disp_box(0, rev, 0, 0, 24, 79);
  disp_setattr(rev);
  disp_move(24, 15);
  disp_puts("Arrows/PgUp/PgDn=Move    Esc=Exit   F8=Print");
  blank_page();
  disp_setattr(colours.fileatr);
}

// Indexes the text and shows its first page.
void index_text(Text& text) {
  char infoline[kLineLimit + 2];
  dos_seek(text.dfp, 0);
  text.linecnt = 0;
  for (int k = 1;; ++k) {
    text.linefpt[k] = dos_tell(text.dfp);
    if (k > kMaxLines) break;
    const char* line = fgetl(infoline, kLineLimit, text.dfp);
    if (ends_text(line)) break;
    if (k <= kPageRows) {
      // On the first page a form-feed line shows with its first two
      // characters blanked.
      if (infoline[0] == '\f') {
        infoline[0] = ' ';
        if (infoline[1]) infoline[1] = ' ';
      }
      show_line(k, infoline);
    }
    text.linecnt = static_cast<int16_t>(k);
  }
}

// Shows count lines of the text from line first on, from row top down.
void show_lines(Text& text, int first, int top, int count) {
  char infoline[kLineLimit + 2];
  if (first > text.linecnt) return;
  dos_seek(text.dfp, text.linefpt[first]);
  for (int i = 0; i < count && first + i <= text.linecnt; ++i) {
    if (!fgetl(infoline, kLineLimit, text.dfp)) break;
    show_line(top + i, infoline);
  }
}

void print_text(DosFile* dfp) {
  FILE* prn = print_begin();
  if (!prn) return;
  char infoline[kLineLimit + 2];
  dos_seek(dfp, 0);
  for (const char* line; !ends_text(line = fgetl(infoline, kLineLimit, dfp));)
    std::fputs(line, prn);
  std::fputs("\f", prn);
  print_end(prn);
}

void show_position(int16_t linecnt, int newtop) {
  int last = newtop + kPageRows - 1;
  if (linecnt < last) last = linecnt;
  disp_move(24, 66);
  disp_printf(" %3d of %d", last, linecnt);
}

// Moves the window after a key; lines is the move the key asked for.  A
// move of more than kMaxScroll lines redraws the window whole.
void move_window(const TextWindow& w, int& newtop, int& oldtop, int lines) {
  if (w.linecnt < kPageRows + 1) return;
  if (lines == 0) lines = newtop - oldtop;
  if (lines == 0) return;
  if (newtop == oldtop) newtop = oldtop + lines;
  int maxtop = w.linecnt - kLastWindowLines;
  if (newtop > maxtop) newtop = maxtop;
  if (newtop < 1) newtop = 1;
  lines = newtop - oldtop;
  if (lines == 0) return;
  if (lines > kMaxScroll || lines < -kMaxScroll) {
    disp_blankbox(w.attr, 1, 1, kPageRows, 78);
    w.draw(newtop, 1, kPageRows);
  } else {
    disp_scroll(lines, 1, 1, kPageRows, 78, w.attr);
    if (lines > 0)
      w.draw(newtop + kPageRows - lines, kPageRows + 1 - lines, lines);
    else
      w.draw(newtop, 1, -lines);
  }
  show_position(w.linecnt, newtop);
  oldtop = newtop;
}

}  // namespace

void page_text(const TextWindow& w) {
  int newtop = 1, oldtop = 1;
  show_position(w.linecnt, newtop);
  kb_flush();
  for (;;) {
    int16_t k = getinput();
    int lines = 0;
    if (k == key::Esc || k == key::Backspace) return;
    // The list keys and the wheel as every list reads them; no rows to click.
    ListIntent intent = list_intent(k, 0, 0, ListPlace{});
    switch (intent.kind) {
      case ListIntent::Up: lines = -intent.presses; break;
      case ListIntent::Down: lines = intent.presses; break;
      case ListIntent::PageUp: lines = -kPageStep; break;
      case ListIntent::PageDown: lines = kPageStep; break;
      case ListIntent::Home: newtop = 1; break;
      case ListIntent::End: newtop = w.linecnt - kLastWindowLines; break;
      default: break;
    }
    if (k == key::F8) w.print();
    move_window(w, newtop, oldtop, lines);
  }
}

void info(int16_t file) {
  for (const TextFile& t : kTextFiles) {
    if (t.letter != file) continue;
    DosFileOwner dfp(dos_open(t.name, "r"));
    if (!dfp) {
      dispmsg("IO error or no file.", nullptr);
      return;
    }
    dispfile(dfp.get(), t.prsv);
    return;
  }
}

int16_t dispfile(DosFile* dfp, char prsv) {
  (void)prsv;  // every text closes the printer after it is printed
  ScreenOverlay viewer(0, 0, 24, 79);
  draw_frame();
  show_stack_left();

  Text text{};
  text.dfp = dfp;
  index_text(text);
  TextWindow window;
  window.linecnt = text.linecnt;
  window.attr = colours.fileatr;
  window.draw = [&text](int first, int top, int count) { show_lines(text, first, top, count); };
  window.print = [dfp] { print_text(dfp); };
  page_text(window);
  viewer.close();
  return 0;
}

}  // namespace pricedesk
