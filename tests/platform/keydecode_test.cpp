/*
 * Feeds terminal input to the key decoder and checks the key code, the number of characters used
 * and any mouse report that come back. Byte strings from the tables go through chars into
 * parse_key_input, whose last argument says whether the input ends there: if not, an unfinished
 * sequence answers NeedMore, and if so it is settled at once. The key and mouse tables are each
 * run whole and then cut short. Separate tests cover single characters and the key names curses
 * gives.
 */
#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/keyboard.h"

namespace pricedesk {
namespace {

// A terminal's bytes as code points (all ASCII here), "\e" written as \x1b.
std::u32string chars(const std::string& bytes) {
  std::u32string s;
  // Going through unsigned char keeps a byte above 127 from being sign-extended into a huge code
  // point.
  for (char c : bytes) s += static_cast<char32_t>(static_cast<unsigned char>(c));
  return s;
}

// One input that must give exactly one key; what labels it in failure messages.
struct SequenceCase {
  const char* what;
  std::string bytes;
  // Extended keys are 300 plus the DOS scan code: Shift-F1 has scan code 84 and is 384, Alt-Q has
  // 16 and is 316. Lower values are characters.
  int key;
};

// Sequences terminals send that terminfo descriptions often miss, and the
// plain keys; every one must decode whole.
const SequenceCase kSequences[] = {
    {"F1 SS3", "\x1bOP", key::F1},
    {"F4 SS3", "\x1bOS", key::F4},
    {"F1 vt220", "\x1b[11~", key::F1},
    {"F5", "\x1b[15~", key::F5},
    {"F6", "\x1b[17~", key::F6},
    {"F8", "\x1b[19~", key::F8},
    {"F10", "\x1b[21~", key::F10},
    {"F11", "\x1b[23~", key::F11},
    {"F12", "\x1b[24~", key::F12},
    {"Linux F1", "\x1b[[A", key::F1},
    {"Linux F5", "\x1b[[E", key::F5},
    {"Ctrl-F8 as tmux sends it", "\x1b[19;5~", key::CtrlF8},
    {"Ctrl-F9", "\x1b[20;5~", key::CtrlF9},
    {"Ctrl-F10", "\x1b[21;5~", key::CtrlF10},
    {"Shift-F1", "\x1b[1;2P", 384},
    {"Shift-F10", "\x1b[21;2~", 393},
    {"Ctrl-F1", "\x1b[1;5P", 394},
    {"Alt-F1", "\x1b[1;3P", 404},
    {"Alt-F10", "\x1b[21;3~", 413},
    {"Meta-F10 counts as Alt", "\x1b[21;9~", 413},
    {"Shift-F11", "\x1b[23;2~", 435},
    {"Shift-F12", "\x1b[24;2~", 436},
    {"Ctrl-F11", "\x1b[23;5~", 437},
    {"Ctrl-F12", "\x1b[24;5~", 438},
    {"Alt-F11", "\x1b[23;3~", 439},
    {"Alt-F12", "\x1b[24;3~", 440},
    {"Ctrl-Shift-F8 is Ctrl-F8", "\x1b[19;6~", key::CtrlF8},
    {"old xterm Ctrl-F1", "\x1bO5P", 394},
    {"Up CSI", "\x1b[A", key::Up},
    {"Up SS3", "\x1bOA", key::Up},
    {"Down", "\x1b[B", key::Down},
    {"Right", "\x1b[C", key::Right},
    {"Left", "\x1b[D", key::Left},
    {"Home CSI H", "\x1b[H", key::Home},
    {"End SS3 F", "\x1bOF", key::End},
    {"Home 1~", "\x1b[1~", key::Home},
    {"End 4~", "\x1b[4~", key::End},
    {"Home rxvt 7~", "\x1b[7~", key::Home},
    {"End rxvt 8~", "\x1b[8~", key::End},
    {"Ins", "\x1b[2~", key::Ins},
    {"Del", "\x1b[3~", key::Del},
    {"PgUp", "\x1b[5~", key::PgUp},
    {"PgDn", "\x1b[6~", key::PgDn},
    {"Shift-Up is Up", "\x1b[1;2A", key::Up},
    {"Ctrl-Up", "\x1b[1;5A", 441},
    {"Ctrl-Down", "\x1b[1;5B", 445},
    {"Ctrl-Right", "\x1b[1;5C", 416},
    {"Ctrl-Left", "\x1b[1;5D", 415},
    {"Ctrl-Home", "\x1b[1;5H", 419},
    {"Ctrl-End", "\x1b[1;5F", 417},
    {"Ctrl-PgUp", "\x1b[5;5~", 432},
    {"Ctrl-PgDn", "\x1b[6;5~", 418},
    {"Ctrl-Ins", "\x1b[2;5~", 446},
    {"Ctrl-Del", "\x1b[3;5~", 447},
    {"Alt-Up", "\x1b[1;3A", 452},
    {"Alt-Home", "\x1b[1;3H", 451},
    {"Alt-PgDn", "\x1b[6;3~", 461},
    {"rxvt Ctrl-PgUp", "\x1b[5^", 432},
    {"rxvt Shift-Up", "\x1b[a", key::Up},
    {"rxvt Ctrl-Left", "\x1bOd", 415},
    {"Shift-Tab", "\x1b[Z", 315},
    {"keypad Enter", "\x1bOM", key::Enter},
    {"keypad plus", "\x1bOk", '+'},
    {"keypad minus", "\x1bOm", '-'},
    {"keypad 7", "\x1bOw", '7'},
    {"Alt-Q", "\x1bq", 316},
    {"Alt-E", "\x1b" "e", key::AltE},
    {"Alt-I", "\x1bi", key::AltI},
    {"Alt-P", "\x1bp", key::AltP},
    {"Alt-S", "\x1bs", key::AltS},
    {"Alt-L", "\x1bl", key::AltL},
    {"Alt-A", "\x1b" "a", 330},
    {"Alt-Z", "\x1bz", 344},
    {"Alt-M", "\x1bm", 350},
    {"Alt with Shift is the same Alt key", "\x1bL", key::AltL},
    {"Alt-1", "\x1b" "1", 420},
    {"Alt-0", "\x1b" "0", 429},
    {"Alt-Backspace", "\x1b\x7f", 314},
    {"Backspace DEL", "\x7f", key::Backspace},
    {"Backspace BS", "\x08", key::Backspace},
    {"Enter CR", "\r", key::Enter},
    {"Enter LF", "\n", key::Enter},
    {"Tab", "\t", key::Tab},
    {"plain letter", "x", 'x'},
    {"plus", "+", key::Plus},
    {"Ctrl-A", "\x01", 1},
};

// In "\x1b[19;5~" the 19 names F8 and the 5 is one more than the sum of the modifiers held: Shift
// 1, Alt 2, Ctrl 4, Meta 8. So 6 is Ctrl with Shift, which counts as Ctrl, and 9 is Meta, which
// counts as Alt.
TEST(KeyDecode, SequencesDecodeWhole) {
  for (const SequenceCase& c : kSequences) {
    std::u32string in = chars(c.bytes);
    KeyParse p = parse_key_input(in.data(), in.size(), true);
    EXPECT_EQ(p.status, KeyParse::Key) << c.what;
    EXPECT_EQ(p.key, c.key) << c.what;
    // Characters left unused would be read next as if they had been typed.
    EXPECT_EQ(p.used, in.size()) << c.what;
  }
}

TEST(KeyDecode, AnySequenceCutShortWaitsForTheRest) {
  for (const SequenceCase& c : kSequences) {
    // Only escape sequences can be cut; a plain key is complete at its one character.
    if (c.bytes.size() < 2 || c.bytes[0] != '\x1b') continue;
    // Ctrl-F8, "\x1b[19;5~", has 7 characters and is tried at lengths 1 to 6.
    for (size_t len = 1; len < c.bytes.size(); ++len) {
      std::u32string in = chars(c.bytes.substr(0, len));
      // An Alt key is complete at two characters, the prefix of a sequence is not.
      if (len == 2 && c.bytes[1] != '[' && c.bytes[1] != 'O') continue;
      // With more input possible even a bare Esc has to wait, as it may be the start of a
      // sequence.
      EXPECT_EQ(parse_key_input(in.data(), in.size(), false).status, KeyParse::NeedMore)
          << c.what << " cut to " << len;
    }
  }
}

TEST(KeyDecode, LoneEscapeAndEscapeBeforeOtherInput) {
  struct Case {
    const char* what;
    std::string bytes;
    bool at_end;
    // Key 0 means the characters were taken but stand for no key.
    int key;
    // What lies beyond used stays for the next call. In "\x1b[1\x1b[A" three characters go and the
    // second Esc is left to begin its own sequence. For "\x1b[19;" at the end of input only the
    // Esc goes.
    size_t used;
  } cases[] = {
      {"lone Esc once nothing follows", "\x1b", true, key::Esc, 1},
      {"Esc Esc: the first is an Esc", "\x1b\x1b[A", true, key::Esc, 1},
      {"Esc then Enter", "\x1b\r", true, key::Esc, 1},
      {"Esc then space", "\x1b ", true, key::Esc, 1},
      {"Esc then '[' typed by hand", "\x1b[", true, key::Esc, 1},
      {"Esc then 'O' typed by hand is Alt-O", "\x1bO", true, 324, 2},
      {"unfinished CSI given up", "\x1b[19;", true, key::Esc, 1},
      {"key after a sequence is left over", "\x1b[Bx", true, key::Down, 3},
      {"unknown CSI is swallowed", "\x1b[99~", true, 0, 5},
      {"mouse-style private CSI is swallowed", "\x1b[<0;1;1M", true, 0, 9},
      {"a control character cuts a sequence", "\x1b[1\x1b[A", true, 0, 3},
      {"Linux console unknown", "\x1b[[Z", true, 0, 4},
  };
  for (const Case& c : cases) {
    std::u32string in = chars(c.bytes);
    KeyParse p = parse_key_input(in.data(), in.size(), c.at_end);
    EXPECT_EQ(p.status, KeyParse::Key) << c.what;
    EXPECT_EQ(p.key, c.key) << c.what;
    EXPECT_EQ(p.used, c.used) << c.what;
  }
  std::u32string esc = chars("\x1b");
  // The same lone Esc as in the first case, but with more input still possible.
  EXPECT_EQ(parse_key_input(esc.data(), 1, false).status, KeyParse::NeedMore);
}

TEST(KeyDecode, EndlessSequenceIsCutOff) {
  std::u32string in = chars("\x1b[" + std::string(200, '1'));
  // The 202 characters hold no final character and more input is possible, so without a limit on
  // length the decoder would ask for more for ever.
  KeyParse p = parse_key_input(in.data(), in.size(), false);
  EXPECT_EQ(p.status, KeyParse::Key);
  EXPECT_EQ(p.key, 0);
  EXPECT_GT(p.used, 2u);
  // Stopping short of the end shows that the length limit decided, not the end of the input.
  EXPECT_LT(p.used, in.size());
}

TEST(KeyDecode, CharactersBeyondAscii) {
  // The Meta reading wins over the CP437 glyph only for letters and digits. U+00E9 less 0x80 is
  // "i", so it is Alt-I although CP437 has that character at 130. U+00FC less 0x80 is "|", so it
  // stays the character 129.
  struct Case { char32_t ch; int key; } cases[] = {
      {U'\u00fc', 129},  // ü
      {U'\u00ff', 152},  // ÿ
      {U'\u00a3', 156},  // £
      {U'\u00a0', 255},
      // Letters and digits with the eighth bit set: Meta as xterm sends it
      // by default, Alt-e as U+00E5.
      {U'\u00e5', key::AltE},
      {U'\u00e9', key::AltI},
      {U'\u00f3', key::AltS},
      {U'\u00f0', key::AltP},
      {U'\u00ec', key::AltL},
      {U'\u00cc', key::AltL},  // Shift does not change an Alt key
      {U'\u00b1', 420},        // Alt-1
      {U'\u2554', 201},  // a box corner, should someone paste one
      {U'\u263a', 0},    // a control-code glyph is not typed as a control code
      {U'\u4e00', 0},    // nothing in CP437
      {0, 0},            // Ctrl-Space: a zero would start an extended key
  };
  for (const Case& c : cases) EXPECT_EQ(key_from_char(c.ch), c.key) << static_cast<long>(c.ch);
}

TEST(KeyDecode, KeysCursesNamesFromTerminfo) {
  // Function key numbers run in twelves: plain, Shift, Ctrl, Ctrl-Shift, Alt, then Alt-Shift.
  // KEY_F(32) is 24 + 8, Ctrl-F8; KEY_F(44) is 36 + 8, the same key with Shift, which is ignored.
  // KEY_F(61) is 60 + 1 and counts as Alt-F1.
  struct Case { const char* name; int key; } cases[] = {
      {"KEY_F(1)", key::F1},      {"KEY_F(10)", key::F10},    {"KEY_F(11)", key::F11},
      {"KEY_F(12)", key::F12},    {"KEY_F(13)", 384},         {"KEY_F(22)", 393},
      {"KEY_F(23)", 435},         {"KEY_F(25)", 394},         {"KEY_F(32)", key::CtrlF8},
      {"KEY_F(33)", key::CtrlF9}, {"KEY_F(34)", key::CtrlF10}, {"KEY_F(36)", 438},
      {"KEY_F(44)", key::CtrlF8}, {"KEY_F(49)", 404},         {"KEY_F(58)", 413},
      {"KEY_F(60)", 440},         {"KEY_F(61)", 404},         {"KEY_F(0)", 0},
      {"KEY_F(99)", 0},
      {"KEY_UP", key::Up},        {"KEY_DOWN", key::Down},    {"KEY_LEFT", key::Left},
      {"KEY_RIGHT", key::Right},  {"KEY_HOME", key::Home},    {"KEY_END", key::End},
      {"KEY_PPAGE", key::PgUp},   {"KEY_NPAGE", key::PgDn},   {"KEY_IC", key::Ins},
      {"KEY_DC", key::Del},
      {"KEY_FIND", key::Home},    {"KEY_SELECT", key::End},   {"KEY_SR", key::Up},
      {"KEY_SF", key::Down},      {"KEY_SDC", key::Del},
      {"KEY_BACKSPACE", key::Backspace}, {"KEY_ENTER", key::Enter}, {"KEY_BTAB", 315},
      {"kUP5", 441},              {"kDN5", 445},              {"kLFT5", 415},
      {"kRIT5", 416},             {"kHOM5", 419},             {"kEND5", 417},
      {"kPRV5", 432},             {"kNXT5", 418},             {"kIC5", 446},
      {"kDC5", 447},              {"kUP3", 452},              {"kDN", key::Down},
      {"kDN9", 0},                {"KEY_MOUSE", 0},           {"KEY_RESIZE", 0},
  };
  // The digit ending names such as kUP5 is the modifier number of the escape sequences, 5 for Ctrl
  // and 3 for Alt. Here 9 gives no key, unlike in a sequence.
  for (const Case& c : cases) EXPECT_EQ(key_from_curses_name(c.name), c.key) << c.name;
  // The curses keyname function can return null, so a null name has to be accepted.
  EXPECT_EQ(key_from_curses_name(nullptr), 0);
}

// ---- mouse reports ----------------------------------------------------

// The old form: each value a character, 32 above it (coordinates from 1).
std::string x10(int b, int col, int row) {
  // col and row count from 0, hence 33 and not 32. Column 46 and row 10 are sent as "O" (79) and
  // "+" (43). The positions used here stay below 128.
  return std::string("\x1b[M") + static_cast<char>(32 + b) + static_cast<char>(33 + col) +
         static_cast<char>(33 + row);
}

// A mouse report and the event it must give. On the line buttons count from 0 and positions from
// 1, column first: "\x1b[<0;47;11M" is button 1 at row 10, column 46. A final M is a press and m a
// release.
struct ReportCase {
  const char* what;
  std::string bytes;
  MouseReport::Kind kind;
  int button, row, col;  // row and col 0-based
};

// The button number also carries flags: 16 is Ctrl and is ignored, 32 is movement and makes no
// event, and 64 marks the wheel. The X10 form has no final letter for a release, so it sends
// button 3 instead.
const ReportCase kReports[] = {
    {"SGR left press", "\x1b[<0;47;11M", MouseReport::Press, 1, 10, 46},
    {"SGR left release", "\x1b[<0;47;11m", MouseReport::Release, 0, 10, 46},
    {"SGR middle press", "\x1b[<1;1;1M", MouseReport::Press, 2, 0, 0},
    {"SGR right press", "\x1b[<2;80;25M", MouseReport::Press, 3, 24, 79},
    {"SGR wheel up", "\x1b[<64;10;5M", MouseReport::WheelUp, 0, 4, 9},
    {"SGR wheel down", "\x1b[<65;10;5M", MouseReport::WheelDown, 0, 4, 9},
    {"SGR press with Ctrl held", "\x1b[<16;3;4M", MouseReport::Press, 1, 3, 2},
    {"SGR beyond 223 columns", "\x1b[<0;300;40M", MouseReport::Press, 1, 39, 299},
    {"SGR drag: no report", "\x1b[<32;5;5M", MouseReport::None, 0, 4, 4},
    {"SGR column 0 is damaged", "\x1b[<0;0;5M", MouseReport::None, 0, 0, 0},
    {"X10 left press", x10(0, 46, 10), MouseReport::Press, 1, 10, 46},
    {"X10 release", x10(3, 46, 10), MouseReport::Release, 0, 10, 46},
    {"X10 wheel up", x10(64, 0, 0), MouseReport::WheelUp, 0, 0, 0},
    {"X10 wheel down", x10(65, 79, 24), MouseReport::WheelDown, 0, 24, 79},
};

TEST(MouseReports, DecodeWholeThroughTheKeyDecoder) {
  for (const ReportCase& c : kReports) {
    std::u32string in = chars(c.bytes) + U"x";  // what follows is left alone
    // The input is not marked as ended, so a complete report must be recognised without waiting
    // for more.
    KeyParse p = parse_key_input(in.data(), in.size(), false);
    ASSERT_EQ(p.status, KeyParse::Key) << c.what;
    EXPECT_EQ(p.used, c.bytes.size()) << c.what;
    // A report must not come out as a key press too.
    EXPECT_EQ(p.key, 0) << c.what;
    EXPECT_EQ(p.mouse.kind, c.kind) << c.what;
    // Without an event the position means nothing, so it is not compared.
    if (c.kind == MouseReport::None) continue;
    EXPECT_EQ(p.mouse.row, c.row) << c.what;
    EXPECT_EQ(p.mouse.col, c.col) << c.what;
    // The button is compared for presses only; the 0 in the other rows is a filler.
    if (c.kind == MouseReport::Press) {
      EXPECT_EQ(p.mouse.button, c.button) << c.what;
    }
  }
}

TEST(MouseReports, CutShortTheyWaitForTheRest) {
  for (const ReportCase& c : kReports) {
    for (size_t n = 1; n < c.bytes.size(); ++n) {
      std::u32string in = chars(c.bytes.substr(0, n));
      KeyParse p = parse_key_input(in.data(), in.size(), false);
      // For the X10 form this includes "\x1b[M" alone, which must wait for its three value
      // characters.
      EXPECT_EQ(p.status, KeyParse::NeedMore) << c.what << " cut to " << n;
    }
  }
}

TEST(MouseReports, WhatIsNoReportIsNoEvent) {
  struct Case {
    const char* what;
    std::string bytes;
    int key;
    size_t used;
  } cases[] = {
      // "ESC [ M" with nothing after it is no report: a sequence of no key.
      {"ESC [ M at the end", "\x1b[M", 0, 3},
      // A damaged report is dropped whole, up to the character that broke it.
      {"SGR with a letter inside", "\x1b[<0;4x;5M", 0, 7},
      {"SGR without an end", "\x1b[<0;" + std::string(40, '1'), 0, 32},
  };
  for (const Case& c : cases) {
    std::u32string in = chars(c.bytes);
    // The input is marked as ended, so "\x1b[M" can no longer wait and is taken as a sequence
    // without a key.
    KeyParse p = parse_key_input(in.data(), in.size(), true);
    EXPECT_EQ(p.key, c.key) << c.what;
    // The damaged report goes up to and including the "x", leaving ";5M". The endless one is 45
    // characters long and is cut off after 32.
    EXPECT_EQ(p.used, c.used) << c.what;
    EXPECT_EQ(p.mouse.kind, MouseReport::None) << c.what;
  }
}

}  // namespace
}  // namespace pricedesk
