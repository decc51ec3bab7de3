/*
 * Turns keyboard and mouse input into key codes and menu moves, and draws message boxes, error
 * boxes and menu lines. Input enters through getinput; getkey drops the mouse events from it,
 * while menu_keys turns each input into an intent and then a target entry. The formatted, notice
 * and printer messages all go through dispmsg, which waits for its key with getkey, so a click
 * cannot dismiss a box.
 */
#include "ui/conventions.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/mouse.h"
#include "platform/printer.h"
#include "shell/notices.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/hints.h"
#include "ui/listcursor.h"

namespace pricedesk {

int16_t getinput() {
  PendingHint hint;
  int k = kb_getch();
  // A zero announces an extended key, whose scan code needs a second read. Adding 300 keeps it
  // apart from the characters: scan code 72 returns 372.
  if (k == 0) return static_cast<int16_t>(kb_getch() + 300);
  return static_cast<int16_t>(k);
}

int16_t getkey() {
  for (;;) {
    int16_t k = getinput();
    if (!mouse::is_event(k)) return k;
  }
}

ListMouse list_mouse(int16_t input, int top, int bottom, int left, int right) {
  if (!mouse::is_event(input)) return {};
  mouse::Event e = mouse::event_of(input);
  switch (e.action) {
    // The wheel is handled before the bounds test, so a notch counts wherever the pointer is; row
    // is then -1.
    case mouse::Action::WheelUp: return {ListMouse::Up, -1};
    case mouse::Action::WheelDown: return {ListMouse::Down, -1};
    default: break;
  }
  if (e.row < top || e.row > bottom || e.col < left || e.col > right) return {};
  auto act = e.action == mouse::Action::DoubleClick ? ListMouse::Choose : ListMouse::Highlight;
  return {act, static_cast<int16_t>(e.row)};
}

namespace {
char folded(int c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c); }
bool is_letter_or_digit(int k) {
  return (k >= 'a' && k <= 'z') || (k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9');
}
}  // namespace

int16_t entry_by_letter(int16_t k, int16_t current, int16_t count,
                        const std::function<const char*(int16_t entry)>& text) {
  if (!is_letter_or_digit(k) || !text || count <= 0) return -1;
  // Starting one past current and ending on it lets a repeated letter step through its matches:
  // with count 4 and current 2 the order is 3, 0, 1, 2.
  for (int16_t step = 1; step <= count; ++step) {
    int16_t e = static_cast<int16_t>((current + step) % count);
    const char* t = text(e);
    while (t && *t == ' ') ++t;
    if (t && *t && folded(static_cast<unsigned char>(*t)) == folded(k)) return e;
  }
  return -1;
}

int16_t dispmsg(const char* line1, const char* line2) {
  drop_hint();
  // The attribute is the high byte of the cell's word. It must be read before the box is drawn,
  // since afterwards the cell would hold the box's own colour.
  uint8_t saveatr = static_cast<uint8_t>(disp_peekw(23, 3) >> 8);
  ScreenOverlay message(23, 0, 24, 79);
  disp_setattr(colours.msgatr);
  disp_blankbox(colours.msgatr, 23, 0, 24, 79);
  if (line1) {
    disp_move(23, 3);
    disp_puts(line1);
  }
  disp_move(24, 3);
  disp_puts(line2 ? line2 : "Hit any key to continue.");
  int16_t k = getkey();
  message.close();
  disp_setattr(saveatr);
  return k;
}

int16_t show_message_box(const Notice& notice) { return dispmsg(notice.line1, notice.line2); }

int16_t menu_keys(int16_t& current, int16_t count,
                  const std::function<void(int16_t entry, bool highlighted)>& redraw,
                  std::initializer_list<int16_t> ends, const MenuPlace& place) {
  const ListPlace where{place.first_row, count, place.left, place.right, 0, place.text};
  for (;;) {
    int16_t k = getinput();
    // The ending keys are tested first, so a key listed there ends the menu even if it would
    // otherwise move the highlight.
    for (int16_t end : ends)
      if (k == end) return k;
    ListIntent intent = list_intent(k, current, count, where);
    int16_t next = ListCursor{current, count}.target(intent);
    // A negative target means there is nowhere to go. The old entry is redrawn plain before
    // current changes, so only one entry is left highlighted.
    if (next >= 0 && next != current) {
      redraw(current, false);
      current = next;
      redraw(current, true);
    }
    // By now the highlight has moved, so current already names the entry chosen.
    if (intent.kind == ListIntent::Choose && next >= 0) return key::Enter;
  }
}

int16_t dispmsgf(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 255 characters and still ends in a zero.
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return dispmsg(text, nullptr);
}

FILE* print_begin() {
  FILE* prn = prn_open();
  if (!prn) dispmsg(kNoPrinter, nullptr);
  return prn;
}

bool print_end(FILE* prn) {
  if (prn_close(prn) == 0) {
    hint_at_next_key(printed_hint(prn_destination()));
    return true;
  }
  // With the debug switch the box says why, in place of its invitation.
  std::string why = switches.debug ? prn_last_error() : "";
  dispmsg(kNoPrinter, why.empty() ? nullptr : why.c_str());
  return false;
}

void kvlogerr(int16_t ref, const char* func) {
  disp_box(0, 0x07, 20, 10, 24, 70);
  disp_move(22, 12);
  disp_printf("ERROR num=%d func=%s", ref, func ? func : "");
}

uint8_t revatr(uint8_t atr) {
  unsigned a = atr;
  // The mask clears bits 3 and 7 and whatever the shift pushed above the byte: 0x1E swaps to 0xE1
  // and comes out as 0x61.
  return static_cast<uint8_t>(((a << 4) | (a >> 4)) & 0x77);
}

void chgchoice(char opt, int16_t line, int16_t lside, const char* dbuf) {
  disp_move(static_cast<unsigned>(line), static_cast<unsigned>(lside));
  if (opt == 'R') {
    disp_setattr(revatr(static_cast<uint8_t>(colours.selectatr)));
    disp_puts(dbuf);
    // The list colour is left current here, whatever was set before the call; the other branch
    // leaves the attribute alone.
    disp_setattr(colours.selectatr);
  } else {
    disp_puts(dbuf);
  }
}

namespace {
// Recorded by main() so that the size messages can say how much of the
// stack the program has used; 20000 is the stack the program declares.
const char* stack_base = nullptr;
}  // namespace

void record_stack_base(const char* base) { stack_base = base; }

int stack_bytes_left() {
  constexpr int kDeclaredStack = 20000;
  char here;
  if (!stack_base) return kDeclaredStack;
  // The address of a local stands for the present stack depth, and taking the distance without its
  // sign works whichever way the stack grows. With 5000 bytes used the result is 15000; beyond
  // 20000 it is 0.
  long used = stack_base - &here;
  if (used < 0) used = -used;
  long left = kDeclaredStack - used;
  return left < 0 ? 0 : static_cast<int>(left);
}

void show_stack_left() {
  if (switches.meminfo) dispmsgf(" Bytes left in stack = %d ", stack_bytes_left());
}

}  // namespace pricedesk
