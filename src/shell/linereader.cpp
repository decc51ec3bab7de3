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

void DataLines::take_stretch() {
  DosFile& file = *fp_;
  ctrlz_ = !file.reading || file.ctrlz || room_ == 0;
  if (ctrlz_ || file.pos < 0) return;
  size_t at = static_cast<size_t>(file.pos);
  if (at < file.bytes.size() && (at < file.plain_from || at >= file.plain_until))
    dosfile_lines::find_plain_stretch(file, at);
  bytes_ = file.bytes.data();
  from_ = file.plain_from;
  until_ = file.plain_until;
}

void DataLines::name_the_file() {
  last_.name = fp_->name;
  last_.serial = fp_->serial;
  last_.file = fp_;
}

bool DataLines::next_unusual(DataLine& line) {
  if (!fp_) return false;
  start_ = fp_->pos;
  DosLine read;
  bool got = dos_getline(fp_, room_, scratch_, read);
  take_stretch();
  if (!got) return false;
  remember_line(fp_, start_);
  return finish(line, read);
}

// The string fgetl would leave: a scrambled line unscrambled (see fgetl
// below), and false at the end marker.
bool DataLines::finish(DataLine& line, const DosLine& read) {
  if (!read.text.empty() && is_scrambled(read.text[0])) {
    // Unscrambled, the bytes may hold a newline or a zero.
    if (read.text.data() != scratch_) std::memmove(scratch_, read.text.data(), read.text.size());
    scramble_bytes(scratch_, read.text.size());
    const void* nul = std::memchr(scratch_, 0, read.text.size());
    size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - scratch_) : read.text.size();
    line = line_of(scratch_, len, false);
  } else {
    line.text = read.text;
    line.stop = read.text.data() + read.text.size();
    line.lead = read.text.empty() ? (read.newline ? '\n' : 0) : read.text[0];
  }
  line.padded = true;  // the file's bytes, or scratch_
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
