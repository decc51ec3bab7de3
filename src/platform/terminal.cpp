// The ncursesw backend: shows the cell buffer on the terminal and reads keys.
//
// The program draws only into the 25x80 buffer; present() copies it into
// stdscr and lets curses send the cells that changed.  Keys are read with
// keypad mode on, so that terminfo's sequences come by name, and what curses
// passes through as characters goes to our own sequence parser.
#include "platform/terminal.h"

#define NCURSES_WIDECHAR 1
#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#else
#include <curses.h>
#endif

#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>

#include "platform/cellstyle.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/keydecode.h"
#include "platform/mouse.h"
#include "platform/screen.h"

namespace pricedesk {

namespace {

constexpr int kEscapeDelayMs = 25;
// How long the rest of an escape sequence may take once curses has handed
// its start over.
constexpr int kSequenceWaitMs = 10;
constexpr int kResizeWaitMs = 200;
constexpr int kRedrawKey = 12;  // Ctrl-L
// SGR reports carry any coordinate; terminals that do not know the mode
// keep to the older form that curses asks for.
constexpr char kSgrMouseOn[] = "\033[?1006h";
constexpr char kMouseOff[] = "\033[?1006l\033[?1000l";

// ---------------------------------------------------------------------------
// Giving the terminal back from a signal handler.  Curses cannot be called
// there, so what endwin would do is prepared beforehand: the terminal modes
// as they were and the strings that leave keypad mode, the alternate screen
// and any colour, and show the cursor.

struct SavedTerminal {
  bool active = false;
  int fd = -1;
  termios modes{};
  char reset[256] = {};
  size_t reset_length = 0;
};

SavedTerminal saved;

bool has_capability(const char* name) {
  char* value = tigetstr(name);
  return value && value != reinterpret_cast<char*>(-1);
}

void append_capability(const char* name) {
  if (!has_capability(name)) return;
  char* value = tigetstr(name);
  for (const char* p = value; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {  // padding: nothing to send
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    if (saved.reset_length + 1 < sizeof saved.reset) saved.reset[saved.reset_length++] = *p;
  }
}

// The modes must be taken before curses changes them.
void save_terminal_modes(int fd) {
  saved.fd = fd;
  tcgetattr(fd, &saved.modes);
}

void append_text(const char* text) {
  for (const char* p = text; *p; ++p)
    if (saved.reset_length + 1 < sizeof saved.reset) saved.reset[saved.reset_length++] = *p;
}

// xterm's private modes: 1036 makes Alt (Meta) send Esc before the key
// instead of setting the eighth bit, which arrives as a Latin-1 letter.
// The terminal's own setting is saved first and put back on leaving.
constexpr char kMetaEscapeOn[] = "\033[?1036s\033[?1036h";
constexpr char kMetaEscapeBack[] = "\033[?1036r";

// Only xterm and its relatives know the mode; the Linux console would take
// the request for a cursor save and a scrolling region.
bool speaks_xterm_modes() {
  const char* type = std::getenv("TERM");
  return type && std::strncmp(type, "xterm", 5) == 0;
}

void write_text(const char* text) {
  ssize_t ignored = ::write(STDOUT_FILENO, text, std::strlen(text));
  (void)ignored;
}

void prepare_signal_restore(bool meta_escape, bool mouse) {
  saved.reset_length = 0;
  if (mouse) append_text(kMouseOff);
  for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) append_capability(cap);
  if (meta_escape) append_text(kMetaEscapeBack);
}

// Ctrl-S would stop the terminal's output until Ctrl-Q, which looks like a
// hung program: output flow control is off while the program has the
// terminal.  Curses is told that this is its program mode, so that it comes
// back after a stop; the shell mode curses saved at the start, and the modes
// the signal path restores, still have it as the user had it.
void output_flow_control_off(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
  tcsetattr(fd, TCSANOW, &modes);
  def_prog_mode();
}

// In application keypad mode some terminals (rxvt-unicode) send the same
// ESC O p..y for a keypad digit and for the cursor key on it, whatever
// NumLock says.  The keypad is kept numeric, as a PC keyboard's is: NumLock
// on gives digits, off the cursor keys.  Only the keypad part of the
// terminal's keypad-transmit string goes; its cursor-key part stays, since
// the cursor keys' terminfo sequences depend on it.
void keep_keypad_numeric() {
  char* smkx = tigetstr("smkx");
  if (!smkx || smkx == reinterpret_cast<char*>(-1)) return;
  char* out = smkx;
  for (const char* p = smkx; *p; ++p) {
    if (p[0] == '\033' && p[1] == '=') {
      ++p;
      continue;
    }
    *out++ = *p;
  }
  *out = 0;
}


long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void restore_from_signal(int sig) {
  if (saved.active) {
    saved.active = false;
    ssize_t ignored = ::write(saved.fd, saved.reset, saved.reset_length);
    (void)ignored;
    tcsetattr(saved.fd, TCSANOW, &saved.modes);
  }
  // The handler was installed with SA_RESETHAND: this ends the program the
  // way the signal would have, once the handler returns.
  raise(sig);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT,
                                  SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void install_signal_handlers() {
  struct sigaction action{};
  action.sa_handler = restore_from_signal;
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  for (int sig : kEndingSignals) sigaction(sig, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

void remove_signal_handlers() {
  for (int sig : kEndingSignals) signal(sig, SIG_DFL);
}

// ---------------------------------------------------------------------------

class Terminal final : public ScreenBackend, public KeySource {
 public:
  bool open(const TerminalOptions& options);
  void shut();
  bool is_open() const { return screen_ != nullptr; }

  void present(const ScreenState& state) override;
  int video_mode() override { return depth_ == ColourDepth::Mono ? 7 : 3; }
  void close() override { terminal_close(); }

  int next_key() override;
  bool key_waiting() override;
  void flush() override;

 private:
  struct Input {
    bool named;  // a key curses recognised, by its code; else a character
    int code;
    MouseReport mouse = {};  // with KEY_MOUSE: what curses reported
  };

  bool start_curses();
  void choose_glyphs();
  void set_up_colours();
  short pair_for(int fg, int bg) const;
  void cell_to_cchar(cell_t cell, bool lines_by_acs, cchar_t& out) const;
  void draw();
  bool fits() const { return LINES >= kScreenRows && COLS >= kScreenCols; }
  void place_screen();
  void start_mouse();
  Input mouse_input(const MEVENT& event);
  void read_mouse_events();
  void take_key(int k);
  void take_mouse(const MouseReport& report);
  void ask_for_size();
  void show_size_note();
  void wait_until_fits();
  void repaint();

  bool read_input(int timeout_ms);
  bool read_wide(Input& in);
  bool read_byte(Input& in);
  void read_available();
  void decode();

  SCREEN* screen_ = nullptr;
  bool utf8_ = false;
  bool meta_escape_ = false;  // xterm's mode 1036 was asked for
  ColourDepth depth_ = ColourDepth::Mono;
  wchar_t unicode_[256] = {};  // 0: shown through ASCII
  ScreenState last_{};
  bool have_last_ = false;
  // What stdscr holds: rows equal to it need not be converted and written
  // again, so a key that changes two lines costs two lines of work.
  cell_t drawn_[kScreenRows][kScreenCols] = {};
  bool drawn_valid_ = false;
  bool drawn_by_acs_ = false;
  std::deque<Input> input_;
  std::deque<int> keys_;
  TerminalOptions options_;
  bool mouse_on_ = false;
  ClickTracker clicks_;
  // Where the screen's top left cell stands on a larger terminal.
  int origin_row_ = 0, origin_col_ = 0;
};

Terminal terminal;

bool Terminal::open(const TerminalOptions& options) {
  if (screen_) return true;
  options_ = options;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "pricedesk: standard input and output must be a terminal\n");
    return false;
  }
  std::setlocale(LC_ALL, "");
  // Figures are the program's own business: always a decimal point.
  std::setlocale(LC_NUMERIC, "C");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  save_terminal_modes(STDOUT_FILENO);
  if (!start_curses()) return false;
  if (options_.colour) set_up_colours();
  choose_glyphs();
  if (options_.mouse) start_mouse();

  meta_escape_ = speaks_xterm_modes();
  if (meta_escape_) write_text(kMetaEscapeOn);
  prepare_signal_restore(meta_escape_, mouse_on_);
  saved.active = true;
  install_signal_handlers();

  werase(stdscr);
  drawn_valid_ = false;
  wnoutrefresh(stdscr);
  doupdate();
  if (!fits()) ask_for_size();
  wait_until_fits();
  return true;
}

bool Terminal::start_curses() {
  const char* type = std::getenv("TERM");
  screen_ = newterm(nullptr, stdout, stdin);
  if (!screen_) {
    std::fprintf(stderr, "pricedesk: unknown terminal type \"%s\" (TERM)\n", type ? type : "");
    return false;
  }
  set_term(screen_);
  if (!has_capability("cup")) {  // a full-screen program needs to place the cursor
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    std::fprintf(stderr, "pricedesk: terminal type \"%s\" cannot place the cursor\n", type);
    return false;
  }
  cbreak();  // Ctrl-C still interrupts
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  output_flow_control_off(STDIN_FILENO);
  keep_keypad_numeric();
  keypad(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  typeahead(-1);  // always finish an update: the next key is read right after
  return true;
}

void Terminal::shut() {
  if (!screen_) return;
  saved.active = false;
  remove_signal_handlers();
  if (mouse_on_) {
    mousemask(0, nullptr);
    write_text(kMouseOff);
    mouse_on_ = false;
  }
  curs_set(1);
  if (meta_escape_) write_text(kMetaEscapeBack);
  meta_escape_ = false;
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  have_last_ = false;
  drawn_valid_ = false;
  input_.clear();
  keys_.clear();
}

// --- Screen ----------------------------------------------------------------

void Terminal::choose_glyphs() {
  for (int ch = 0; ch < 256; ++ch) {
    wchar_t w = static_cast<wchar_t>(cp437_to_unicode(static_cast<uint8_t>(ch)));
    // A glyph the C library thinks is wide or unprintable would shift the row.
    unicode_[ch] = utf8_ && wcwidth(w) == 1 ? w : 0;
  }
}

void Terminal::set_up_colours() {
  depth_ = ColourDepth::Mono;
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 16 * 8)
    depth_ = ColourDepth::Sixteen;
  else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8)
    depth_ = ColourDepth::Eight;
  else
    return;
  // Pair 0 cannot be changed, only assumed: it is light grey on black, the
  // look of attribute 07, so that cells in 07 need no colour change at all.
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  int foregrounds = depth_ == ColourDepth::Sixteen ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < foregrounds; ++fg) {
      short pair = pair_for(fg, bg);
      if (pair != 0) init_pair(pair, static_cast<short>(fg), static_cast<short>(bg));
    }
}

short Terminal::pair_for(int fg, int bg) const {
  int foregrounds = depth_ == ColourDepth::Sixteen ? 16 : 8;
  return static_cast<short>(bg * foregrounds + (fg ^ COLOR_WHITE));
}

void Terminal::cell_to_cchar(cell_t cell, bool lines_by_acs, cchar_t& out) const {
  uint8_t ch = static_cast<uint8_t>(cell & 0xFF);
  CellLook look = cell_look(static_cast<uint8_t>(cell >> 8), depth_);
  attr_t attrs = A_NORMAL;
  if (look.bold) attrs |= A_BOLD;
  if (look.blink) attrs |= A_BLINK;
  if (look.reverse) attrs |= A_REVERSE;
  if (look.underline) attrs |= A_UNDERLINE;
  short pair = depth_ == ColourDepth::Mono ? 0 : pair_for(look.fg, look.bg);
  if (look.invisible) ch = ' ';

  wchar_t text[2] = {0, 0};
  char acs = 0;
  if (lines_by_acs || !unicode_[ch]) acs = cp437_line_acs(ch);
  if (!acs && !unicode_[ch]) acs = cp437_symbol_acs(ch);
  if (acs) {
    // The terminal's line-drawing set, or curses' ASCII stand-in for it.
    chtype line = NCURSES_ACS(acs);
    text[0] = static_cast<wchar_t>(line & A_CHARTEXT);
    attrs |= line & (A_ATTRIBUTES & ~A_COLOR);
  } else if (unicode_[ch]) {
    text[0] = unicode_[ch];
  } else {
    text[0] = static_cast<wchar_t>(cp437_to_ascii(ch));
  }
  setcchar(&out, text, attrs, pair, nullptr);
}

// A terminal larger than the screen shows it in the middle, the rest blank.
void Terminal::place_screen() {
  int row = (LINES - kScreenRows) / 2, col = (COLS - kScreenCols) / 2;
  if (row == origin_row_ && col == origin_col_) return;
  origin_row_ = row;
  origin_col_ = col;
  werase(stdscr);
  drawn_valid_ = false;
}

void Terminal::draw() {
  if (!fits()) {
    show_size_note();
    return;
  }
  place_screen();
  bool lines_by_acs = last_.usebios || !utf8_;
  bool every_row = !drawn_valid_ || drawn_by_acs_ != lines_by_acs;
  cchar_t row[kScreenCols];
  for (int r = 0; r < kScreenRows; ++r) {
    if (!every_row && std::memcmp(drawn_[r], last_.cells[r], sizeof drawn_[r]) == 0) continue;
    for (int c = 0; c < kScreenCols; ++c) cell_to_cchar(last_.cells[r][c], lines_by_acs, row[c]);
    mvwadd_wchnstr(stdscr, origin_row_ + r, origin_col_, row, kScreenCols);
    std::memcpy(drawn_[r], last_.cells[r], sizeof drawn_[r]);
  }
  drawn_valid_ = true;
  drawn_by_acs_ = lines_by_acs;
  if (last_.hidden == 0) {
    curs_set(1);
    wmove(stdscr, origin_row_ + std::clamp(last_.row, 0, kScreenRows - 1),
          origin_col_ + std::clamp(last_.col, 0, kScreenCols - 1));
  } else {
    curs_set(0);
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void Terminal::present(const ScreenState& state) {
  if (!screen_) return;
  last_ = state;
  have_last_ = true;
  draw();
  if (state.bells > 0) beep();
}

// Asks an xterm-like terminal to make itself big enough, and gives it a
// moment to do so.
void Terminal::ask_for_size() {
  char request[32];
  int n = std::snprintf(request, sizeof request, "\033[8;%d;%dt", std::max(LINES, kScreenRows),
                        std::max(COLS, kScreenCols));
  ssize_t ignored = ::write(STDOUT_FILENO, request, static_cast<size_t>(n));
  (void)ignored;
  for (int waited = 0; waited < kResizeWaitMs; waited += 20) {
    napms(20);
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row >= kScreenRows &&
        size.ws_col >= kScreenCols) {
      resize_term(size.ws_row, size.ws_col);
      return;
    }
  }
}

void Terminal::show_size_note() {
  char needed[80], now[80];
  std::snprintf(needed, sizeof needed, "Please make the terminal at least %d columns by %d lines.",
                kScreenCols, kScreenRows);
  std::snprintf(now, sizeof now, "It is %d columns by %d lines now.", COLS, LINES);
  werase(stdscr);
  drawn_valid_ = false;
  mvwaddnstr(stdscr, 0, 0, needed, std::max(COLS, 1));
  if (LINES > 1) mvwaddnstr(stdscr, 1, 0, now, std::max(COLS, 1));
  curs_set(0);
  wnoutrefresh(stdscr);
  doupdate();
}

// Keys typed while the screen cannot be seen are not taken.
void Terminal::wait_until_fits() {
  while (!fits()) {
    show_size_note();
    read_input(-1);
    input_.clear();
  }
}

void Terminal::repaint() {
  werase(stdscr);
  drawn_valid_ = false;
  clearok(curscr, TRUE);
  if (have_last_)
    draw();
  else if (!fits())
    show_size_note();
  else {
    wnoutrefresh(stdscr);
    doupdate();
  }
}

// --- Keyboard and mouse ----------------------------------------------------

// Curses turns the terminal's mouse reports on and decodes the form its
// terminfo entry describes; presses and releases are taken as they come
// (no click interval of curses'), and ClickTracker makes the clicks.
void Terminal::start_mouse() {
  mmask_t wanted = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON4_PRESSED | BUTTON5_PRESSED;
  if (mousemask(wanted, nullptr) == 0) return;
  mouseinterval(0);
  mouse_on_ = true;
  write_text(kSgrMouseOn);
}

Terminal::Input Terminal::mouse_input(const MEVENT& event) {
  Input in{true, KEY_MOUSE, {}};
  in.mouse.row = event.y;
  in.mouse.col = event.x;
  if (event.bstate & BUTTON1_PRESSED) {
    in.mouse.kind = MouseReport::Press;
    in.mouse.button = 1;
  } else if (event.bstate & BUTTON4_PRESSED) {
    in.mouse.kind = MouseReport::WheelUp;
  } else if (event.bstate & BUTTON5_PRESSED) {
    in.mouse.kind = MouseReport::WheelDown;
  } else if (event.bstate & BUTTON1_RELEASED) {
    in.mouse.kind = MouseReport::Release;
  }
  return in;
}

// Curses may hold several reports for one KEY_MOUSE (a double click comes
// at once) and gives them back newest first.
void Terminal::read_mouse_events() {
  MEVENT events[16];
  size_t n = 0;
  MEVENT event{};
  while (getmouse(&event) == OK) {
    if (n < std::size(events)) events[n++] = event;
  }
  while (n > 0) input_.push_back(mouse_input(events[--n]));
}

// Ctrl-L is no key of any screen: it draws the terminal anew, wherever it comes.
void Terminal::take_key(int k) {
  if (k == kRedrawKey)
    repaint();
  else if (k)
    keys_.push_back(k);
}

// A report outside the screen (on the blank margin of a larger terminal) is no event.
void Terminal::take_mouse(const MouseReport& report) {
  int row = report.row - origin_row_, col = report.col - origin_col_;
  if (!mouse_on_ || row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return;
  if (int code = clicks_.event_code(report, row, col, now_ms())) keys_.push_back(code);
}

// Reads one thing from the terminal, waiting up to timeout_ms (-1: until
// there is something).  False when nothing came.
bool Terminal::read_input(int timeout_ms) {
  wtimeout(stdscr, timeout_ms);
  Input in{};
  if (!(utf8_ ? read_wide(in) : read_byte(in))) return false;
  if (in.named && in.code == KEY_RESIZE) {
    repaint();
    return true;
  }
  if (in.named && in.code == KEY_MOUSE) {
    read_mouse_events();
    return true;
  }
  input_.push_back(in);
  return true;
}

bool Terminal::read_wide(Input& in) {
  wint_t ch = 0;
  int got = wget_wch(stdscr, &ch);
  if (got == ERR) return false;
  in = {got == KEY_CODE_YES, static_cast<int>(ch)};
  return true;
}

// Without UTF-8 every byte is a character of its own (an 8-bit Meta key
// too): wide-character input would take a high byte for the start of a
// multibyte character and hold back the keys after it.  A byte is then
// read as the Latin-1 character of the same number.
bool Terminal::read_byte(Input& in) {
  int got = wgetch(stdscr);
  if (got == ERR) return false;
  in = {got >= KEY_MIN, got};
  return true;
}

void Terminal::read_available() {
  while (read_input(0)) {
  }
}

void Terminal::decode() {
  while (!input_.empty()) {
    if (input_.front().named) {
      if (input_.front().code == KEY_MOUSE)
        take_mouse(input_.front().mouse);
      else
        take_key(key_from_curses_name(keyname(input_.front().code)));
      input_.pop_front();
      continue;
    }
    char32_t text[80];
    size_t n = 0;
    while (n < input_.size() && n < std::size(text) && !input_[n].named)
      text[n] = static_cast<char32_t>(input_[n].code), ++n;
    // Curses hands over a lone Esc only after its own escape delay, so
    // nothing more belongs to it; the rest of a longer sequence may still
    // be on its way.
    bool more_may_come = n == input_.size() && !(n == 1 && text[0] == 27);
    KeyParse parsed = parse_key_input(text, n, !more_may_come);
    if (parsed.status == KeyParse::NeedMore) {
      if (read_input(kSequenceWaitMs)) {
        read_available();
        continue;
      }
      parsed = parse_key_input(text, n, true);
    }
    if (parsed.mouse.kind != MouseReport::None)
      take_mouse(parsed.mouse);
    else
      take_key(parsed.key);
    input_.erase(input_.begin(), input_.begin() + static_cast<long>(parsed.used));
  }
}

int Terminal::next_key() {
  while (keys_.empty()) {
    wait_until_fits();
    if (read_input(-1)) {
      read_available();
      decode();
    }
  }
  int k = keys_.front();
  keys_.pop_front();
  return k;
}

bool Terminal::key_waiting() {
  if (keys_.empty()) {
    read_available();
    decode();
  }
  return !keys_.empty();
}

void Terminal::flush() {
  read_available();
  input_.clear();
  keys_.clear();
  flushinp();
}

void close_at_exit() { terminal_close(); }

}  // namespace

bool terminal_open(const TerminalOptions& options) {
  if (terminal.is_open()) return true;
  if (!terminal.open(options)) return false;
  // Registered once in the life of the process, whatever opens and closes
  // the terminal after; no reset puts this back.
  static bool exit_handler = false;
  if (!exit_handler) exit_handler = std::atexit(close_at_exit) == 0;
  screen_set_backend(&terminal);
  keyboard_set_source(&terminal);
  return true;
}

void terminal_close() {
  if (!terminal.is_open()) return;
  if (screen_backend() == &terminal) screen_set_backend(nullptr);
  if (keyboard_source() == &terminal) keyboard_set_source(nullptr);
  terminal.shut();
}

}  // namespace pricedesk
