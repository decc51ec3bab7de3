// The terminal backend on a real terminal: tmux at 80x25, with the terminal
// types users have.  This test program doubles as the program under test:
// started with --terminal-child, it opens the terminal, draws every glyph and
// a few attributes, and writes the code of each key it reads to a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace pricedesk {
namespace {

namespace fs = std::filesystem;

constexpr int kQuitKey = 'q';
// After this key the child waits a little, reports the key-waiting test as
// kHitReport + 0 or 1, and flushes the keys typed meanwhile.
constexpr int kProbeKey = 440;  // Alt-F12
constexpr int kHitReport = 1000;
// Attributes shown on row 6, one cell each from column 0.
constexpr uint8_t kSampleAttrs[] = {0x07, 0x1F, 0x4E, 0x70, 0x0F, 0x01, 0x9E, 0x13};

void draw_pattern() {
  for (int ch = 0; ch < 256; ++ch) {
    unsigned row = 1 + static_cast<unsigned>(ch / 64), col = static_cast<unsigned>(ch % 64);
    disp_fillbox(0x0700u | static_cast<unsigned>(ch), row, col, row, col);
  }
  for (size_t i = 0; i < std::size(kSampleAttrs); ++i)
    disp_fillbox(static_cast<unsigned>(kSampleAttrs[i] << 8 | 'X'), 6, static_cast<unsigned>(i), 6,
                 static_cast<unsigned>(i));
  disp_box(0, 0x1F, 8, 0, 10, 20);
  disp_move(0, 0);
  disp_puts("READY");
}

int terminal_child(const char* key_file) {
  if (!terminal_open()) return 2;
  disp_open();
  draw_pattern();
  FILE* out = std::fopen(key_file, "w");
  if (!out) return 3;
  for (int count = 1;; ++count) {
    int k = kb_getch();
    int code = k ? k : 300 + kb_getch();
    std::fprintf(out, "%d\n", code);
    if (code == kProbeKey) {
      // Whatever is typed meanwhile is waiting, then thrown away.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      std::fprintf(out, "%d\n", kHitReport + (kb_hit() ? 1 : 0));
      kb_flush();
    }
    std::fflush(out);
    disp_move(12, 0);
    disp_printf("keys read: %d   ", count);
    if (code == kQuitKey) break;
  }
  std::fclose(out);
  disp_close();
  terminal_close();
  return 0;
}

std::string self_path() { return fs::read_symlink("/proc/self/exe").string(); }

std::string shell_quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A private tmux server with one 80x25 pane running the child.
class TmuxPane {
 public:
  TmuxPane(const std::string& term, const std::string& lang) {
    char tmpl[] = "/tmp/pricedesk-terminal-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    name_ = "pricedesk-terminal-" + std::to_string(::getpid()) + "-" + std::to_string(serial_++);
    keys_file_ = dir_ + "/keys";
    stty_file_ = dir_ + "/stty";
    std::string child = "env TERM=" + term + " LANG=" + lang + " LC_ALL=" + lang + " " +
                        shell_quoted(self_path()) + " --terminal-child " + shell_quoted(keys_file_) +
                        "; stty -a > " + shell_quoted(stty_file_) + "; sleep 3600";
    ok_ = tmux("start-server \\; set -g default-terminal " + term +
               " \\; set -g status off \\; new-session -d -x 80 -y 25 " + shell_quoted(child)) == 0 &&
          wait_for_text("READY");
  }
  ~TmuxPane() {
    tmux("kill-server");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  bool ok() const { return ok_; }

  int tmux(const std::string& args) const {
    std::string cmd = "tmux -L " + name_ + " -f /dev/null " + args + " > /dev/null 2>&1";
    return std::system(cmd.c_str());
  }
  std::string capture(bool attributes = false) const {
    std::string cmd = "LC_ALL=C.UTF-8 tmux -L " + name_ + " -f /dev/null capture-pane -p -N" +
                      (attributes ? " -e" : "");
    std::string text;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
      ::pclose(p);
    }
    return text;
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> lines;
    std::istringstream in(capture());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool wait_for_text(const std::string& text) const {
    for (int i = 0; i < 200; ++i) {
      if (capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  // Sends keys in one write (tmux key names, or "-H 1b 5b ..." for raw
  // bytes, or "-l text") and waits until the child has read that many more.
  void send(const std::string& keys, int count = 1) {
    tmux("send-keys " + keys);
    sent_ += count;
    wait_for_text("keys read: " + std::to_string(sent_) + " ");
  }
  // The terminal's modes once the child has ended ("" until then).
  std::string modes_after() const {
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(stty_file_);
      std::stringstream text;
      text << in.rdbuf();
      if (!text.str().empty()) return text.str();
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return "";
  }
  std::vector<int> codes() const {
    std::vector<int> got;
    std::ifstream in(keys_file_);
    for (int k; in >> k;) got.push_back(k);
    return got;
  }

 private:
  static inline int serial_ = 0;
  std::string dir_, name_, keys_file_, stty_file_;
  bool ok_ = false;
  int sent_ = 0;
};

struct KeyCase {
  const char* send;  // send-keys arguments
  int code;
};

void expect_keys(const char* term, const std::vector<KeyCase>& cases) {
  TmuxPane pane(term, "C.UTF-8");
  ASSERT_TRUE(pane.ok()) << "the child did not start under TERM=" << term << "\n" << pane.capture();
  for (const KeyCase& c : cases) pane.send(c.send);
  std::vector<int> got = pane.codes();
  ASSERT_EQ(got.size(), cases.size()) << pane.capture();
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(got[i], cases[i].code) << "TERM=" << term << " send-keys " << cases[i].send;
}

TEST(TerminalKeys, WholePcKeyboardUnderTmux256color) {
  expect_keys("tmux-256color",
              {{"F1", 359},      {"F5", 363},       {"F8", 366},       {"F10", 368},
               {"F11", 433},     {"F12", 434},      {"S-F1", 384},     {"S-F10", 393},
               {"C-F1", 394},    {"C-F8", 401},     {"C-F9", 402},     {"C-F10", 403},
               {"M-F1", 404},    {"M-F10", 413},    {"S-F12", 436},    {"C-F11", 437},
               {"Home", 371},    {"End", 379},      {"Up", 372},       {"Down", 380},
               {"Left", 375},    {"Right", 377},    {"PPage", 373},    {"NPage", 381},
               {"IC", 382},      {"DC", 383},       {"C-Up", 441},     {"C-Down", 445},
               {"C-Left", 415},  {"C-Right", 416},  {"C-Home", 419},   {"C-End", 417},
               {"C-PPage", 432}, {"C-NPage", 418},  {"M-Up", 452},     {"S-Up", 372},
               {"BSpace", 8},    {"C-h", 8},        {"Enter", 13},     {"C-j", 13},
               {"KPEnter", 13},  {"Tab", 9},        {"BTab", 315},     {"M-e", 318},
               {"M-i", 323},     {"M-p", 325},      {"M-s", 331},      {"M-l", 338},
               {"M-q", 316},     {"M-m", 350},      {"M-1", 420},      {"M-0", 429},
               {"Escape", 27},   {"-l +", '+'},     {"-l -", '-'},     {"-l ü", 129},
               {"-l a", 'a'}});
}

TEST(TerminalKeys, WhatTerminfoMissesIsParsedByHand) {
  // Inside tmux TERM=screen has no Ctrl-F-keys and TERM=xterm's Home is not
  // what tmux sends; raw bytes stand for terminals that are not tmux.
  const std::vector<KeyCase> cases = {
      {"C-F8", 401},
      {"C-F10", 403},
      {"Home", 371},
      {"End", 379},
      {"F11", 433},
      {"-H 1b 5b 5b 41", 359},             // Linux console F1
      {"-H 1b 5b 5b 45", 363},             // Linux console F5
      {"-H 1b 5b 31 39 3b 35 7e", 401},    // Ctrl-F8 as raw bytes
      {"-H 1b 5b 37 7e", 371},             // rxvt Home
      {"-H 1b 4f 35 50", 394},             // old xterm Ctrl-F1
      {"-H 1b 65", 318},                   // Esc e at once: Alt-E
      {"-H 7f", 8},
  };
  for (const char* term : {"screen", "xterm", "linux", "tmux-256color"}) expect_keys(term, cases);
}

TEST(TerminalKeys, KeypadActsAsTheMainKeyboard) {
  // tmux sends the keypad as the program's keypad mode asks: numeric, or
  // the application keypad's ESC O sequences.
  const std::vector<KeyCase> cases = {
      {"KP0", '0'}, {"KP1", '1'}, {"KP5", '5'}, {"KP7", '7'}, {"KP9", '9'},
      {"KP+", '+'}, {"KP-", '-'}, {"KP*", '*'}, {"KP/", '/'}, {"KP.", '.'},
      {"KPEnter", 13},
  };
  for (const char* term : {"xterm-256color", "screen", "tmux-256color"}) expect_keys(term, cases);
}

TEST(TerminalKeys, EightBitMetaIsAltInEveryLocale) {
  // xterm's default Meta: the letter with its eighth bit set, as one byte
  // without UTF-8 and as the Latin-1 character with it.  Without UTF-8 the
  // byte must not hold back the keys after it.
  for (const char* lang : {"C", "C.UTF-8"}) {
    TmuxPane pane("xterm", lang);
    ASSERT_TRUE(pane.ok()) << lang << "\n" << pane.capture();
    if (std::string(lang) == "C")
      pane.send("-H e5");
    else
      pane.send("-l å");
    pane.send("a");
    pane.send("-l 7");
    EXPECT_EQ(pane.codes(), (std::vector<int>{key::AltE, 'a', '7'})) << "LANG=" << lang;
  }
}

TEST(TerminalKeys, CtrlSIsAKeyAndFlowControlComesBack) {
  TmuxPane pane("tmux-256color", "C.UTF-8");
  ASSERT_TRUE(pane.ok()) << pane.capture();
  pane.send("C-s");  // with flow control on, the terminal would stop here
  pane.send("x");
  pane.send("q");
  EXPECT_EQ(pane.codes(), (std::vector<int>{19, 'x', 'q'}));
  std::string modes = pane.modes_after();
  EXPECT_NE(modes.find(" ixon"), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-ixon"), std::string::npos) << modes;
}

TEST(TerminalKeys, EscapeAloneIsEscapeAndTypeAheadIsKept) {
  TmuxPane pane("tmux-256color", "C.UTF-8");
  ASSERT_TRUE(pane.ok()) << pane.capture();
  pane.send("Escape");
  pane.send("x");
  // Several keys in one write all arrive, in order.
  pane.send("F1 Down a b", 4);
  EXPECT_EQ(pane.codes(), (std::vector<int>{27, 'x', 359, 380, 'a', 'b'}));
}

TEST(TerminalKeys, KeysTypedAheadAreSeenWaitingAndFlushed) {
  TmuxPane pane("tmux-256color", "C.UTF-8");
  ASSERT_TRUE(pane.ok()) << pane.capture();
  pane.send("M-F12");  // nothing typed while the child waits
  pane.tmux("send-keys M-F12");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  pane.tmux("send-keys F1 a b");  // typed ahead: seen waiting, then flushed
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  pane.send("x", 2);
  EXPECT_EQ(pane.codes(), (std::vector<int>{440, kHitReport, 440, kHitReport + 1, 'x'}));
}

// The row of the pattern holding glyphs 64 * part to 64 * part + 63.
std::string expected_glyph_row(int part, bool unicode) {
  std::string row;
  for (int ch = part * 64; ch < part * 64 + 64; ++ch) {
    char32_t u = unicode ? cp437_to_unicode(static_cast<uint8_t>(ch))
                         : static_cast<unsigned char>(cp437_to_ascii(static_cast<uint8_t>(ch)));
    if (u < 0x80) {
      row += static_cast<char>(u);
    } else if (u < 0x800) {
      row += static_cast<char>(0xC0 | (u >> 6));
      row += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      row += static_cast<char>(0xE0 | (u >> 12));
      row += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      row += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return row;
}

TEST(TerminalScreen, EveryGlyphShowsAsItsUnicodeCharacter) {
  TmuxPane pane("tmux-256color", "C.UTF-8");
  ASSERT_TRUE(pane.ok()) << pane.capture();
  std::vector<std::string> rows = pane.rows();
  ASSERT_GE(rows.size(), 25u);
  for (int part = 0; part < 4; ++part) {
    std::string expected = expected_glyph_row(part, true);
    EXPECT_EQ(rows[static_cast<size_t>(1 + part)].substr(0, expected.size()), expected) << "glyphs " << part * 64;
  }
  EXPECT_EQ(rows[8].substr(0, 9), "╔══");
  EXPECT_EQ(rows[9].substr(0, 3), "║");
}

TEST(TerminalScreen, WithoutUtf8BoxesUseTheLineDrawingSet) {
  TmuxPane pane("tmux-256color", "C");
  ASSERT_TRUE(pane.ok()) << pane.capture();
  std::vector<std::string> rows = pane.rows();
  ASSERT_GE(rows.size(), 25u);
  // tmux shows line-drawing cells by their letters in a capture; the ASCII
  // stand-ins would be "+-" and "|".
  EXPECT_EQ(rows[8].substr(0, 3), "lqq");
  EXPECT_EQ(rows[9].substr(0, 1), "x");
  // Letters and the accented ones are plain ASCII.
  EXPECT_EQ(rows[2].substr(0, 64), expected_glyph_row(1, false));
  EXPECT_EQ(rows[3].substr(0, 16), "CueaaaaceeeiiiAA");
}

// The attributes of each cell of a row as tmux reports them: the SGR
// parameters in force, modes first, then foreground and background, default
// colours left out ("97;44", "1;5", ""). tmux sends only changes, so the
// rows above are read too.
std::vector<std::string> cell_attributes(const std::string& capture, int wanted_row) {
  std::set<int> modes;
  std::string fg, bg;
  auto apply = [&](const std::string& params) {
    std::vector<int> ps;
    std::istringstream in(params);
    for (std::string p; std::getline(in, p, ';');) ps.push_back(p.empty() ? 0 : std::stoi(p));
    if (ps.empty()) ps.push_back(0);
    for (size_t i = 0; i < ps.size(); ++i) {
      int p = ps[i];
      if (p == 0) {
        modes.clear();
        fg.clear();
        bg.clear();
      } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
        fg = std::to_string(p);
      } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
        bg = std::to_string(p);
      } else if (p == 39) {
        fg.clear();
      } else if (p == 49) {
        bg.clear();
      } else if (p >= 21 && p <= 29) {
        modes.erase(p - 20);
        if (p == 22) modes.erase(1);
      } else {
        modes.insert(p);
      }
    }
  };
  std::vector<std::string> cells;
  std::istringstream lines(capture);
  std::string line;
  for (int row = 0; row <= wanted_row && std::getline(lines, line); ++row) {
    for (size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b') {
        size_t m = line.find('m', i);
        if (line.compare(i, 2, "\x1b[") == 0 && m != std::string::npos) {
          apply(line.substr(i + 2, m - i - 2));
          i = m + 1;
        } else {
          i += 3;  // a character set switch
        }
        continue;
      }
      if (row == wanted_row) {
        std::string state;
        for (int mode : modes) state += std::to_string(mode) + ";";
        state += fg.empty() ? "" : fg + ";";
        state += bg.empty() ? "" : bg + ";";
        if (!state.empty()) state.pop_back();
        cells.push_back(state);
      }
      i += 1;
      while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return cells;
}

TEST(TerminalScreen, AttributesLookRightOnEachKindOfTerminal) {
  // The sample: 07 grey on black, 1F bright white on blue, 4E yellow on red,
  // 70 black on grey, 0F bright white, 01 blue, 9E blinking yellow on blue,
  // 13 cyan on blue.
  struct Case {
    const char* term;
    const char* cells[std::size(kSampleAttrs)];
  } cases[] = {
      {"tmux-256color", {"37;40", "97;44", "93;41", "30;47", "97;40", "34;40", "5;93;44", "36;44"}},
      // Eight colours: intensity is bold.
      {"xterm", {"37;40", "1;37;44", "1;33;41", "30;47", "1;37;40", "34;40", "1;5;33;44", "36;44"}},
      // No colours: the monochrome adapter's looks.
      {"vt100", {"", "1", "1", "7", "1", "4", "1;5", ""}},
  };
  for (const Case& c : cases) {
    TmuxPane pane(c.term, "C.UTF-8");
    ASSERT_TRUE(pane.ok()) << c.term << "\n" << pane.capture();
    std::vector<std::string> cells = cell_attributes(pane.capture(true), 6);
    ASSERT_GE(cells.size(), std::size(kSampleAttrs)) << c.term;
    for (size_t i = 0; i < std::size(kSampleAttrs); ++i)
      EXPECT_EQ(cells[i], c.cells[i]) << c.term << " attribute " << std::hex << int(kSampleAttrs[i]);
  }
}

}  // namespace
}  // namespace pricedesk

// The test program's own main, so that it can also be the child.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--terminal-child") == 0)
    return pricedesk::terminal_child(argv[2]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
