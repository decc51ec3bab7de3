#include <cstring>

#include "shell/config.h"

namespace pricedesk {

void scramble_bytes(char* bytes, size_t n) {
  uint8_t k = kScrambleKeyStart;
  for (size_t i = 0; i < n; ++i, --k)
    bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ k);
}

namespace {

// Where the line just read came from, for the notices about it.
void remember_line(DosFile* fp, long start) {
  LastLine& last = fgetl_last;  // one look-up of this thread's
  if (last.file != fp || last.serial != fp->serial) {
    last.name = fp->name;
    last.serial = fp->serial;
  }
  last.file = fp;
  last.pos = start;
}

bool is_scrambled(char lead) { return static_cast<unsigned char>(lead) >= 128; }

bool is_eof_marker(std::string_view s) { return s.size() >= 4 && s.compare(0, 4, "*eof") == 0; }

// The string s of n bytes (no zero among them) as a DataLine, newline
// saying whether a newline follows them in the string.
DataLine line_of(const char* s, size_t n, bool newline) {
  DataLine line;
  const char* nl = static_cast<const char*>(std::memchr(s, '\n', n));
  line.text = std::string_view(s, nl ? static_cast<size_t>(nl - s) : n);
  line.stop = s + n;
  line.lead = n > 0 ? s[0] : newline ? '\n' : 0;
  return line;
}

}  // namespace

DataLine DataLine::of(const char* s) {
  size_t n = std::strlen(s);
  bool newline = n > 0 && s[n - 1] == '\n';
  return line_of(s, newline ? n - 1 : n, newline);
}

bool fgetl(DosFile* fp, int16_t n, char* scratch, DataLine& line) {
  if (n <= 0 || !fp) return false;
  long start = fp->pos;
  DosLine read;
  if (!dos_getline(fp, static_cast<size_t>(n - 1), scratch, read)) return false;
  remember_line(fp, start);
  if (!read.text.empty() && is_scrambled(read.text[0])) {
    // See fgetl below; unscrambled, the bytes may hold a newline or a zero.
    if (read.text.data() != scratch) std::memmove(scratch, read.text.data(), read.text.size());
    scramble_bytes(scratch, read.text.size());
    const void* nul = std::memchr(scratch, 0, read.text.size());
    size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - scratch) : read.text.size();
    line = line_of(scratch, len, false);
  } else {
    line.text = read.text;
    line.stop = read.text.data() + read.text.size();
    line.lead = read.text.empty() ? (read.newline ? '\n' : 0) : read.text[0];
  }
  return !(line.lead == '*' && is_eof_marker(line.whole()));
}

char* fgetl(char* str, int16_t n, DosFile* fp) {
  if (!str || n <= 0) return nullptr;
  long start = dos_tell(fp);
  if (!dos_gets(str, n, fp)) return nullptr;
  remember_line(fp, start);
  if (static_cast<unsigned char>(str[0]) >= 128) {
    // A scrambled line: it ends at its newline, which is not kept, and each
    // byte was combined with a running key that counts down from the start.
    char* nl = std::strchr(str, '\n');
    if (nl) *nl = 0;
    scramble_bytes(str, std::strlen(str));
  }
  if (str[0] == '*' && is_eof_marker(str)) return nullptr;
  return str;
}

}  // namespace pricedesk
