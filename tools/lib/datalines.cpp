/*
 * Reads a data file whole, cuts it into lines that can be joined again byte for byte, and changes
 * a line's text without changing its form. Bytes from read_data_file go through split_lines;
 * DataLine::text and set_text work on one line, and DataFile::bytes gives what replace_data_file
 * stores. No flag says that a line is scrambled: the top bit of its first byte does. The checks
 * therefore refuse text whose stored form would be taken for the other kind or would end early.
 */
#include "lib/datalines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dosfile.h"
#include "shell/config.h"

namespace pricedesk::tools {

namespace {
constexpr char kCtrlZ = 26;

std::string system_reason(const std::string& path, const char* what) {
  return path + ": " + what + ": " + std::strerror(errno);
}
}  // namespace

Problem read_data_file(const std::string& path, std::string& out) {
  out.clear();
  // O_NONBLOCK keeps the open from waiting for a writer when path is a FIFO; the S_ISREG test
  // below then refuses it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return system_reason(path, "cannot read");
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return path + ": not a regular file";
  }
  // The size can grow while the file is read: the bound holds for what is read.
  bool read = read_bounded(fd, st.st_size, out);
  // Saved before close, which may change errno; the tests below need the reason read_bounded left.
  int why = errno;
  ::close(fd);
  if (read) return std::nullopt;
  out.clear();
  if (why == EFBIG)
    return path + ": larger than " + std::to_string(kMaxDataFileBytes >> 20) +
           " MiB, more than any data file holds; not read";
  errno = why;
  return system_reason(path, "cannot read");
}

bool unsafe_scrambled_byte(unsigned char b) {
  return b == '\n' || b == '\r' || b == kCtrlZ || b == 0;
}

Problem scramble_text(const std::string& text, std::string& out) {
  if (text.empty()) return "an empty line cannot be scrambled";
  if (text.size() > kMaxScrambledText)
    return "longer than " + std::to_string(kMaxScrambledText) + " characters";
  if (static_cast<unsigned char>(text[0]) >= 0x80)
    return "its first byte would not get its top bit set";
  if (text.find_first_of(std::string("\r\n\x1a", 3)) != std::string::npos ||
      text.find('\0') != std::string::npos)
    return "it holds a line end, Ctrl-Z or NUL byte";
  // Works on a copy, so out keeps its old value when a byte is refused.
  std::string s = text;
  scramble_bytes(s.data(), s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (unsafe_scrambled_byte(static_cast<unsigned char>(s[i])))
      return "byte " + std::to_string(i + 1) + " would become a line end, Ctrl-Z or NUL";
  }
  out = s;
  return std::nullopt;
}

Problem plain_problem(const std::string& text) {
  if (!text.empty() && static_cast<unsigned char>(text[0]) >= 0x80)
    return "its first byte has its top bit set, so it would read as scrambled";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\r' || c == '\n' || c == kCtrlZ || c == 0)
      return "it holds a line end, Ctrl-Z or NUL byte";
  }
  return std::nullopt;
}

bool DataLine::scrambled() const {
  for (char c : body) {
    if (c == '\r') continue;  // the reader drops it before looking
    return static_cast<unsigned char>(c) >= 0x80;
  }
  return false;
}

std::string DataLine::text() const {
  std::string t;
  for (char c : body) {
    if (c != '\r') t += c;
  }
  if (scrambled()) {
    // The cut comes before scramble_bytes, the same call that scrambles: applied a second time, it
    // gives the text back.
    size_t zero = t.find('\0');
    // The reader stops unscrambling at a NUL byte, as the text ends there.
    if (zero != std::string::npos) t.resize(zero);
    scramble_bytes(t.data(), t.size());
  }
  return t;
}

std::string DataFile::bytes() const {
  std::string out;
  for (const DataLine& l : lines) out += l.body + l.eol;
  return out + tail;
}

// "A", CR, LF, "B", Ctrl-Z, "C" gives line "A" with eol "\r\n" at start 0, line "B" with an empty
// eol at start 3, and a tail of Ctrl-Z and "C". Empty input gives no lines, and a final newline
// adds no empty one.
DataFile split_lines(const std::string& raw) {
  DataFile file;
  size_t end = raw.find(kCtrlZ);
  if (end == std::string::npos) end = raw.size();
  file.tail = raw.substr(end);
  size_t pos = 0;
  while (pos < end) {
    size_t nl = raw.find('\n', pos);
    DataLine line;
    line.start = static_cast<long>(pos);
    // A newline at or after end belongs to the tail, so it must not close this line.
    if (nl == std::string::npos || nl >= end) {
      line.body = raw.substr(pos, end - pos);
      pos = end;
    } else {
      line.body = raw.substr(pos, nl - pos);
      line.eol = "\n";
      // Only the last carriage return joins the line end; earlier ones stay in body, so bytes()
      // can give them back.
      if (!line.body.empty() && line.body.back() == '\r') {
        line.body.pop_back();
        line.eol = "\r\n";
      }
      pos = nl + 1;
    }
    file.lines.push_back(line);
  }
  return file;
}

bool ends_data(const std::string& text) { return text.rfind("*eof", 0) == 0; }

std::string file_line(const std::string& path, size_t line) {
  return path + ":" + std::to_string(line);
}

Problem replace_data_file(const std::string& path, const std::string& bytes) {
  return replace_file(path, bytes);
}

Problem set_text(DataLine& line, const std::string& text) {
  // The form is read from the old body before it is replaced. On refusal the line is unchanged.
  // Empty text is refused for a scrambled line but accepted for a plain one.
  if (line.scrambled()) {
    std::string out;
    if (auto why = scramble_text(text, out)) return why;
    line.body = out;
    return std::nullopt;
  }
  if (auto why = plain_problem(text)) return why;
  line.body = text;
  return std::nullopt;
}

}  // namespace pricedesk::tools
