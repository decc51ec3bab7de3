#include "platform/keydecode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"

namespace pricedesk {

namespace {

constexpr int kExtended = 300;

// The keys that come in modified forms, and their PC scan codes plain, with
// Shift, with Ctrl and with Alt.  Shift does not change a cursor key's code.
enum class Pc { F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
                Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del, None };

struct Scans { int plain, shift, ctrl, alt; };

constexpr Scans kScans[] = {
    {59, 84, 94, 104},   {60, 85, 95, 105},   {61, 86, 96, 106},   {62, 87, 97, 107},
    {63, 88, 98, 108},   {64, 89, 99, 109},   {65, 90, 100, 110},  {66, 91, 101, 111},
    {67, 92, 102, 112},  {68, 93, 103, 113},  {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151},  {72, 72, 141, 152},  {73, 73, 132, 153},  {75, 75, 115, 155},
    {77, 77, 116, 157},  {79, 79, 117, 159},  {80, 80, 145, 160},  {81, 81, 118, 161},
    {82, 82, 146, 162},  {83, 83, 147, 163},
};

// Modifier bits as xterm counts them in "CSI n ; m ~": m - 1.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

int pc_key(Pc key, int modifier_bits) {
  if (key == Pc::None) return 0;
  const Scans& s = kScans[static_cast<int>(key)];
  int scan = s.plain;
  if (modifier_bits & kCtrl)
    scan = s.ctrl;
  else if (modifier_bits & (kAlt | kMeta))
    scan = s.alt;
  else if (modifier_bits & kShift)
    scan = s.shift;
  return kExtended + scan;
}

// The modifier parameter of a sequence (1 or absent: none) as bits.
int modifier_bits(long parameter) { return parameter > 1 ? static_cast<int>(parameter - 1) : 0; }

Pc function_key(int number) {  // 1..12
  return number >= 1 && number <= 12 ? static_cast<Pc>(number - 1) : Pc::None;
}

// Alt with a letter or digit, by scan code.
int alt_key(char32_t ch) {
  static constexpr int kLetterScans[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (ch >= 'a' && ch <= 'z') return kExtended + kLetterScans[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return kExtended + kLetterScans[ch - 'A'];
  if (ch >= '1' && ch <= '9') return kExtended + 120 + static_cast<int>(ch - '1');
  if (ch == '0') return kExtended + 129;
  if (ch == '-') return kExtended + 130;
  if (ch == '=') return kExtended + 131;
  return 0;
}

// "CSI n ~" and rxvt's "CSI n ^" (Ctrl), "CSI n $" (Shift), "CSI n @" (both).
Pc tilde_key(long number) {
  switch (number) {
    case 1: case 7: return Pc::Home;
    case 2: return Pc::Ins;
    case 3: return Pc::Del;
    case 4: case 8: return Pc::End;
    case 5: return Pc::PgUp;
    case 6: return Pc::PgDn;
    case 11: case 12: case 13: case 14: case 15: return function_key(static_cast<int>(number - 10));
    case 17: case 18: case 19: case 20: case 21: return function_key(static_cast<int>(number - 11));
    case 23: case 24: return function_key(static_cast<int>(number - 12));
    default: return Pc::None;
  }
}

// The final letter of "CSI 1 ; m X" and "SS3 X".
Pc letter_key(char32_t final) {
  switch (final) {
    case 'A': return Pc::Up;
    case 'B': return Pc::Down;
    case 'C': return Pc::Right;
    case 'D': return Pc::Left;
    case 'H': return Pc::Home;
    case 'F': return Pc::End;
    case 'P': return Pc::F1;
    case 'Q': return Pc::F2;
    case 'R': return Pc::F3;
    case 'S': return Pc::F4;
    default: return Pc::None;
  }
}

// rxvt sends Shift-arrows as "CSI a".."CSI d" and Ctrl-arrows as "SS3 a".."SS3 d".
Pc rxvt_arrow(char32_t final) {
  return final >= 'a' && final <= 'd' ? letter_key(final - 'a' + 'A') : Pc::None;
}

// The application keypad's "SS3 p".."SS3 y" and friends: the characters.
int keypad_char(char32_t final) {
  if (final >= 'p' && final <= 'y') return static_cast<int>('0' + (final - 'p'));
  switch (final) {
    case 'M': return 13;
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    default: return 0;
  }
}

// The keypad keys terminfo names (the corners and centre of the digit block
// as KEY_A1..KEY_C3, the rest as xterm's extended kpADD..kpZRO): the
// characters of the same keys on the main keyboard, as in keypad_char.
int keypad_name_char(std::string_view name) {
  struct Named { std::string_view name; char ch; };
  static constexpr Named kKeypad[] = {
      {"KEY_A1", '7'}, {"KEY_A3", '9'}, {"KEY_B2", '5'}, {"KEY_C1", '1'}, {"KEY_C3", '3'},
      {"kpADD", '+'},  {"kpSUB", '-'},  {"kpMUL", '*'},  {"kpDIV", '/'},  {"kpDOT", '.'},
      {"kpZRO", '0'},  {"kpCMA", ','},
  };
  for (const Named& k : kKeypad)
    if (name == k.name) return k.ch;
  return 0;
}

struct Sequence {
  long params[2] = {0, 0};
  int count = 0;
  char32_t final = 0;
  size_t length = 0;  // 0: not complete yet
  bool malformed = false;
};

constexpr size_t kLongestSequence = 64;
constexpr long kLargestParameter = 100000;

// Reads "[private] digits ; digits ... final" from input[start].
Sequence read_sequence(const char32_t* input, size_t n, size_t start) {
  Sequence seq;
  size_t i = start;
  bool digits = false;
  for (; i < n && i < kLongestSequence; ++i) {
    char32_t c = input[i];
    if (c >= '0' && c <= '9') {
      if (seq.count < 2 && !seq.malformed) {
        long& p = seq.params[seq.count];
        p = p * 10 + static_cast<long>(c - '0');
        if (p > kLargestParameter) seq.malformed = true;  // no key has such a number
      }
      digits = true;
    } else if (c == ';') {
      ++seq.count;
      digits = false;
    } else if (c >= '<' && c <= '?') {
      seq.malformed = true;  // private forms: nothing a keyboard sends
    } else if ((c >= 0x40 && c <= 0x7e) || c == '$') {  // '$' ends rxvt's Shift forms
      seq.final = c;
      seq.length = i + 1;
      if (digits || seq.count > 0) ++seq.count;
      return seq;
    } else if (c >= 0x20 && c <= 0x2f) {
      seq.malformed = true;  // intermediate bytes: nothing a keyboard sends either
    } else {
      seq.malformed = true;
      seq.length = i;  // a control character cuts the sequence off
      return seq;
    }
  }
  if (i >= kLongestSequence) {
    seq.malformed = true;
    seq.length = i;
  }
  return seq;
}

KeyParse key(int code, size_t used) { return {KeyParse::Key, code, used, {}}; }
KeyParse need_more() { return {KeyParse::NeedMore, 0, 0, {}}; }
KeyParse mouse_report(const MouseReport& report, size_t used) {
  return {KeyParse::Key, 0, used, report};
}

int csi_key(const Sequence& seq) {
  long first = seq.params[0];
  int mods = seq.count >= 2 ? modifier_bits(seq.params[1]) : 0;
  switch (seq.final) {
    case '~': return pc_key(tilde_key(first), mods);
    case '^': return pc_key(tilde_key(first), kCtrl);
    case '$': return pc_key(tilde_key(first), kShift);
    case '@': return pc_key(tilde_key(first), kCtrl | kShift);
    case 'Z': return kExtended + 15;  // Shift-Tab
    case 'G': return seq.count == 0 ? '5' : 0;  // the Linux console's keypad centre
    default: break;
  }
  if (Pc arrow = rxvt_arrow(seq.final); arrow != Pc::None) return pc_key(arrow, kShift);
  // "CSI 1 ; m X"; an old form puts the modifier first: "CSI m X".
  if (seq.count == 1 && first > 1) mods = modifier_bits(first);
  return pc_key(letter_key(seq.final), mods);
}

int ss3_key(const Sequence& seq) {
  // The modifier is the last parameter: "SS3 5 P" and "SS3 1 ; 5 P".
  int kept = std::min(seq.count, 2);
  int mods = kept >= 1 ? modifier_bits(seq.params[kept - 1]) : 0;
  if (Pc arrow = rxvt_arrow(seq.final); arrow != Pc::None) return pc_key(arrow, kCtrl);
  if (Pc k = letter_key(seq.final); k != Pc::None) return pc_key(k, mods);
  return keypad_char(seq.final);
}

// "ESC [" or "ESC O" followed by a sequence.
KeyParse parse_introduced(const char32_t* input, size_t n, bool at_end) {
  bool csi = input[1] == '[';
  if (MouseParse m = parse_mouse_report(input, n, at_end); m.status != MouseParse::NotMouse)
    return m.status == MouseParse::NeedMore ? need_more() : mouse_report(m.report, m.used);
  if (csi && n >= 3 && input[2] == '[') {  // Linux console F1..F5: "ESC [ [ A".."E"
    if (n == 3) return at_end ? key(27, 1) : need_more();
    char32_t c = input[3];
    return key(c >= 'A' && c <= 'E' ? kExtended + 59 + static_cast<int>(c - 'A') : 0, 4);
  }
  Sequence seq = read_sequence(input, n, 2);
  if (seq.length == 0) {
    if (!at_end) return need_more();
    // Esc then '[' or 'O' typed by hand.
    if (n == 2 && !csi) return key(alt_key(input[1]), 2);
    return key(27, 1);
  }
  if (seq.malformed) return key(0, seq.length);
  return key(csi ? csi_key(seq) : ss3_key(seq), seq.length);
}

// A terminal that sends Meta by setting the eighth bit (xterm's default)
// turns Alt-e into 0x80 + 'e', the Latin-1 letter U+00E5.  Those of the
// letters and digits are taken for the Alt keys they are.
int eight_bit_meta_key(char32_t ch) {
  if (ch < 0xA0 || ch > 0xFF) return 0;
  char32_t plain = ch - 0x80;
  bool alnum = (plain >= 'a' && plain <= 'z') || (plain >= 'A' && plain <= 'Z') ||
               (plain >= '0' && plain <= '9');
  return alnum ? alt_key(plain) : 0;
}

}  // namespace

int key_from_char(char32_t ch) {
  switch (ch) {
    case 0: return 0;  // Ctrl-Space: 0 is the extended-key prefix, not a key
    case 8: case 127: return 8;
    case 10: case 13: return 13;
    default: break;
  }
  if (ch < 128) return static_cast<int>(ch);
  if (int alt = eight_bit_meta_key(ch)) return alt;
  int cp = unicode_to_cp437(ch);
  return cp >= 128 ? cp : 0;
}

KeyParse parse_key_input(const char32_t* input, size_t n, bool at_end) {
  if (n == 0) return need_more();
  if (input[0] != 27) return key(key_from_char(input[0]), 1);
  if (n == 1) return at_end ? key(27, 1) : need_more();
  if (input[1] == '[' || input[1] == 'O') return parse_introduced(input, n, at_end);
  if (int alt = alt_key(input[1])) return key(alt, 2);
  if (input[1] == 8 || input[1] == 127) return key(kExtended + 14, 2);  // Alt-Backspace
  return key(27, 1);
}

int key_from_curses_name(const char* name) {
  if (!name) return 0;
  std::string_view n(name);
  if (n.starts_with("KEY_F(")) {
    // Terminfo's kf13.. are the F-keys again with Shift, Ctrl, Ctrl-Shift,
    // Alt and Alt-Shift, twelve at a time (kf32 is Ctrl-F8).
    int number = std::atoi(name + 6);
    if (number < 1 || number > 72) return 0;
    static constexpr int kGroupModifiers[6] = {0, kShift, kCtrl, kCtrl | kShift, kAlt, kAlt | kShift};
    return pc_key(function_key((number - 1) % 12 + 1), kGroupModifiers[(number - 1) / 12]);
  }
  struct Named { std::string_view name; Pc key; int mods; };
  static constexpr Named kNamed[] = {
      {"KEY_UP", Pc::Up, 0},         {"KEY_DOWN", Pc::Down, 0},      {"KEY_LEFT", Pc::Left, 0},
      {"KEY_RIGHT", Pc::Right, 0},   {"KEY_HOME", Pc::Home, 0},      {"KEY_END", Pc::End, 0},
      {"KEY_PPAGE", Pc::PgUp, 0},    {"KEY_NPAGE", Pc::PgDn, 0},     {"KEY_IC", Pc::Ins, 0},
      {"KEY_DC", Pc::Del, 0},        {"KEY_FIND", Pc::Home, 0},
      {"KEY_SELECT", Pc::End, 0},    {"KEY_SR", Pc::Up, kShift},     {"KEY_SF", Pc::Down, kShift},
      {"KEY_SLEFT", Pc::Left, kShift}, {"KEY_SRIGHT", Pc::Right, kShift},
      {"KEY_SHOME", Pc::Home, kShift}, {"KEY_SEND", Pc::End, kShift},
      {"KEY_SPREVIOUS", Pc::PgUp, kShift}, {"KEY_SNEXT", Pc::PgDn, kShift},
      {"KEY_SIC", Pc::Ins, kShift},  {"KEY_SDC", Pc::Del, kShift},
  };
  for (const Named& k : kNamed)
    if (n == k.name) return pc_key(k.key, k.mods);
  if (int ch = keypad_name_char(n)) return ch;
  if (n == "KEY_BACKSPACE") return 8;
  if (n == "KEY_ENTER") return 13;
  if (n == "KEY_BTAB") return kExtended + 15;
  // Extended capabilities: kUP, kDN5 (Ctrl-Down), kHOM3 (Alt-Home), ...; the
  // digit is xterm's modifier parameter, none meaning Shift.
  struct Extended { std::string_view prefix; Pc key; };
  static constexpr Extended kExtendedNames[] = {
      {"kUP", Pc::Up},   {"kDN", Pc::Down}, {"kLFT", Pc::Left}, {"kRIT", Pc::Right},
      {"kHOM", Pc::Home}, {"kEND", Pc::End}, {"kPRV", Pc::PgUp}, {"kNXT", Pc::PgDn},
      {"kIC", Pc::Ins},  {"kDC", Pc::Del},
  };
  for (const Extended& k : kExtendedNames) {
    if (!n.starts_with(k.prefix)) continue;
    std::string_view rest = n.substr(k.prefix.size());
    if (rest.empty()) return pc_key(k.key, kShift);
    if (rest.size() == 1 && rest[0] >= '2' && rest[0] <= '8') return pc_key(k.key, modifier_bits(rest[0] - '0'));
  }
  return 0;
}

}  // namespace pricedesk
