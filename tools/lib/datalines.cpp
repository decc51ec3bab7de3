#include "lib/datalines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shell/config.h"

namespace pricedesk::tools {

namespace {
constexpr char kCtrlZ = 26;
}

bool unsafe_scrambled_byte(unsigned char b) {
  return b == '\n' || b == '\r' || b == kCtrlZ || b == 0;
}

void xor_with_key(std::string& bytes) {
  uint8_t key = kScrambleKeyStart;
  for (char& c : bytes) {
    c = static_cast<char>(static_cast<uint8_t>(c) ^ key);
    --key;
  }
}

std::optional<std::string> scramble_text(const std::string& text, std::string& out) {
  if (text.empty()) return "an empty line cannot be scrambled";
  if (text.size() > kMaxScrambledText)
    return "longer than " + std::to_string(kMaxScrambledText) + " characters";
  if (static_cast<unsigned char>(text[0]) >= 0x80)
    return "its first byte would not get its top bit set";
  if (text.find_first_of(std::string("\r\n\x1a", 3)) != std::string::npos ||
      text.find('\0') != std::string::npos)
    return "it holds a line end, Ctrl-Z or NUL byte";
  std::string s = text;
  xor_with_key(s);
  for (size_t i = 0; i < s.size(); ++i) {
    if (unsafe_scrambled_byte(static_cast<unsigned char>(s[i])))
      return "byte " + std::to_string(i + 1) + " would become a line end, Ctrl-Z or NUL";
  }
  out = s;
  return std::nullopt;
}

std::optional<std::string> plain_problem(const std::string& text) {
  if (!text.empty() && static_cast<unsigned char>(text[0]) >= 0x80)
    return "its first byte has its top bit set, so it would read as scrambled";
  for (unsigned char c : text) {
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
    size_t zero = t.find('\0');
    // The reader stops unscrambling at a NUL byte, as the text ends there.
    if (zero != std::string::npos) t.resize(zero);
    xor_with_key(t);
  }
  return t;
}

std::string DataFile::bytes() const {
  std::string out;
  for (const DataLine& l : lines) out += l.body + l.eol;
  return out + tail;
}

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
    if (nl == std::string::npos || nl >= end) {
      line.body = raw.substr(pos, end - pos);
      pos = end;
    } else {
      line.body = raw.substr(pos, nl - pos);
      line.eol = "\n";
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

bool read_bytes(const std::string& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

std::string write_bytes_safely(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".tmpXXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return "cannot create a temporary file beside it: " + std::string(std::strerror(errno));
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string why = std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return "cannot write: " + why;
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    std::string why = std::strerror(errno);
    ::unlink(tmp.c_str());
    return "cannot write: " + why;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string why = std::strerror(errno);
    ::unlink(tmp.c_str());
    return "cannot replace it: " + why;
  }
  return "";
}

std::optional<std::string> set_text(DataLine& line, const std::string& text) {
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
