#include "platform/dosfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/filetarget.h"

namespace pricedesk {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Finds an entry of dir whose name equals want ignoring case.
bool find_case_insensitive(const std::string& dir, const std::string& want, std::string& found) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (struct dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, want.c_str()) == 0) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(d);
  return ok;
}

// The reason for a failed call, for the messages of replace_file.
std::string failure(const char* what) { return std::string(what) + std::strerror(errno); }

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The rename itself lasts only once the directory is on the disk too.
void sync_directory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The name with its backslashes made '/'.
std::string with_slashes(const char* name) {
  std::string path(name ? name : "");
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

std::string dos_resolve(const char* name) {
  std::string path = with_slashes(name);
  if (path.empty() || exists(path)) return path;
  // Walk the components, correcting the case of each one that is missing.
  std::string result = path[0] == '/' ? "/" : "";
  size_t pos = path[0] == '/' ? 1 : 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    std::string candidate = result + part;
    if (!part.empty() && !exists(candidate)) {
      std::string found;
      if (find_case_insensitive(result, part, found)) candidate = result + found;
    }
    result = candidate;
    if (slash == std::string::npos) break;
    result += '/';
    pos = slash + 1;
  }
  return result;
}

namespace {

bool is_plain_read(const std::string& mode) {
  return mode[0] == 'r' && mode.find('+') == std::string::npos;
}

// A data file opened for reading, or -1 with errno saying why not.  The
// open does not wait (a FIFO with no writer would hold it for ever, a
// device might), and only a regular file is kept: a FIFO, device or socket
// would block the read or never end, and is refused like a file that is not
// there (errno EISDIR for a folder, EINVAL for the rest).
int open_data_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st;
  int why = 0;
  if (::fstat(fd, &st) != 0)
    why = errno;
  else if (!S_ISREG(st.st_mode))
    why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (why == 0) return fd;
  ::close(fd);
  errno = why;
  return -1;
}

// The file named, opened for reading: by its name as given first, since
// most names are exact, and only when that fails by the path dos_resolve
// finds, which costs a stat at least.  -1 (errno from the last try) when
// neither opens.
int open_by_name(const char* name) {
  std::string path = with_slashes(name);
  if (path.empty()) return -1;
  int fd = open_data_file(path);
  if (fd >= 0) return fd;
  return open_data_file(dos_resolve(name));
}

DosFile* open_for_reading(const char* name) {
  int fd = open_by_name(name);
  if (fd < 0) return nullptr;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  auto* file = new DosFile;
  file->name = name;
  file->reading = true;
  ok = ok && read_bounded(fd, st.st_size, file->bytes);
  int why = errno;
  ::close(fd);
  if (!ok) {
    delete file;
    errno = why;
    return nullptr;
  }
  return file;
}

}  // namespace

namespace {

// read_bounded into any buffer: resize(n) gives room for n bytes in all,
// keeping those there, and returns where they start.
template <class Resize>
bool read_bounded_into(int fd, off_t size_hint, Resize resize) {
  if (size_hint > static_cast<off_t>(kDosFileMaxBytes)) {
    errno = EFBIG;
    return false;
  }
  size_t room = size_hint > 0 ? static_cast<size_t>(size_hint) + 1 : 4096;
  char* at = resize(room);
  size_t got = 0;
  for (;;) {
    if (got == room) {
      if (got > kDosFileMaxBytes) {
        errno = EFBIG;
        return false;
      }
      room = std::min(room * 2, kDosFileMaxBytes + 1);
      at = resize(room);
    }
    ssize_t n = ::read(fd, at + got, room - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > kDosFileMaxBytes) {
    errno = EFBIG;
    return false;
  }
  resize(got);
  return true;
}

}  // namespace

bool read_bounded(int fd, off_t size_hint, std::string& out) {
  return read_bounded_into(fd, size_hint, [&](size_t n) {
    out.resize(n);
    return out.data();
  });
}

bool read_bounded(int fd, off_t size_hint, FileBytes& out) {
  return read_bounded_into(fd, size_hint, [&](size_t n) { return out.resize_for_overwrite(n); });
}

char* FileBytes::resize_for_overwrite(size_t n) {
  if (n > room_ || !block_) {
    auto larger = std::make_unique_for_overwrite<char[]>(n + kPadding);
    if (size_ > 0) std::memcpy(larger.get(), block_.get(), size_);
    block_ = std::move(larger);
    room_ = n;
  }
  size_ = n;
  std::memset(block_.get() + n, 0, kPadding);
  return block_.get();
}

FileBytes& FileBytes::operator=(std::string_view bytes) {
  char* to = resize_for_overwrite(bytes.size());
  if (!bytes.empty()) std::memcpy(to, bytes.data(), bytes.size());
  return *this;
}

DosFile* dos_open(const char* name, const char* mode) {
  std::string m(mode);
  if (is_plain_read(m)) return open_for_reading(name);
  std::string path = dos_resolve(name);
  if (path.empty()) return nullptr;
  if (m.find('b') == std::string::npos) m += 'b';
  FILE* fp = std::fopen(path.c_str(), m.c_str());
  if (!fp) return nullptr;
  auto* file = new DosFile;
  file->fp = fp;
  file->name = name;
  return file;
}

void dos_close(DosFile* file) {
  if (!file) return;
  if (file->fp) std::fclose(file->fp);
  delete file;
}

namespace dosfile_lines {

size_t search_byte(std::string_view bytes, char c, size_t from, ByteSearch& last) {
  const void* hit =
      from < bytes.size() ? std::memchr(bytes.data() + from, c, bytes.size() - from) : nullptr;
  last.from = from;
  last.at = hit ? static_cast<size_t>(static_cast<const char*>(hit) - bytes.data()) : bytes.size();
  last.done = true;
  return last.at;
}

void find_plain_stretch(DosFile& file, size_t from) {
  const std::string_view bytes = file.bytes;
  size_t until = std::min(next_byte(bytes, kCtrlZ, from, file.next_ctrlz), next_byte(bytes, 0, from, file.next_nul));
  ByteSearch& lone = file.next_lone_cr;
  if (!(lone.done && lone.from <= from && from <= lone.at)) {
    size_t at = from;
    while ((at = search_byte(bytes, '\r', at, file.next_cr)) + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
    lone = ByteSearch{from, at, true};
  }
  file.plain_from = from;
  file.plain_until = std::min(until, lone.at);
}

namespace {

// Appends the count bytes at `at`, a stretch that holds no newline and no
// Ctrl-Z, less their carriage returns.
size_t append_dropping_cr(DosFile& file, size_t at, size_t count, char* to) {
  size_t out = 0;
  while (count > 0) {
    size_t keep = std::min(next_byte(file.bytes, '\r', at, file.next_cr) - at, count);
    std::memcpy(to + out, file.bytes.data() + at, keep);
    out += keep;
    size_t used = keep < count ? keep + 1 : keep;
    at += used;
    count -= used;
  }
  return out;
}

}  // namespace

// Served from the bytes read at open, a stretch at a time: the stretch ends
// at the newline, a Ctrl-Z or where the buffer would be full, and carriage
// returns inside it are dropped without taking room.
size_t take_any_line(char* buffer, size_t room, DosFile& file) {
  const std::string_view bytes = file.bytes;
  size_t at = static_cast<size_t>(file.pos), len = 0;
  while (len < room && at < bytes.size()) {
    const char* from = bytes.data() + at;
    size_t scan = std::min(bytes.size() - at, room - len);
    const void* nl = std::memchr(from, '\n', scan);
    size_t stretch = nl ? static_cast<size_t>(static_cast<const char*>(nl) - from) : scan;
    size_t ctrlz_at = next_byte(bytes, kCtrlZ, at, file.next_ctrlz);
    bool ctrlz = ctrlz_at < at + stretch;
    if (ctrlz) stretch = ctrlz_at - at;
    len += append_dropping_cr(file, at, stretch, buffer + len);
    at += stretch;
    if (ctrlz) {
      file.ctrlz = true;
      ++at;
      break;
    }
    if (nl) {
      buffer[len++] = '\n';
      ++at;
      break;
    }
  }
  file.pos = static_cast<long>(at);
  if (len > 0) buffer[len] = 0;
  return len;
}

}  // namespace dosfile_lines

int dos_seek(DosFile* file, long position) {
  if (!file) return -1;
  file->ctrlz = false;
  if (!file->reading) return file->fp ? std::fseek(file->fp, position, SEEK_SET) : -1;
  if (position < 0) {
    errno = EINVAL;
    return -1;
  }
  file->pos = position;
  return 0;
}

bool read_whole_file(const std::string& path, std::string& out) {
  int fd = open_data_file(path);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && read_bounded(fd, st.st_size, out);
  int why = errno;
  ::close(fd);
  if (!ok) out.clear();
  errno = why;
  return ok;
}

Problem FileReplacement::begin(const std::string& given) {
  abandon();
  // Through a link the file it leads to is replaced; the link stays.
  if (!follow_links(given, path_)) return failure("cannot follow its link: ");
  // Absolute, so that a change of folder before commit does not lose it.
  if (path_.empty() || path_[0] != '/') {
    char* here = ::getcwd(nullptr, 0);
    if (!here) return failure("cannot tell the current folder: ");
    path_ = std::string(here) + "/" + path_;
    std::free(here);
  }
  size_t slash = path_.rfind('/');
  dir_ = folder_of(path_);
  std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  remove_stale_temps(dir_, base);
  temp_ = temp_template(dir_, base);
  fd_ = ::mkstemp(temp_.data());
  if (fd_ < 0) return failure("cannot create a temporary file beside it: ");
  claim_temp(fd_);
  struct stat st{};
  mode_t mode = ::stat(path_.c_str(), &st) == 0 ? st.st_mode & 07777 : 0644;
  if (::fchmod(fd_, mode) == 0) return std::nullopt;
  std::string why = failure("cannot write: ");
  abandon();
  return why;
}

Problem FileReplacement::commit() {
  if (fd_ < 0) return "cannot write: nothing was begun";
  Problem why;
  if (::fsync(fd_) != 0) why = failure("cannot write: ");
  if (::close(fd_) != 0 && !why) why = failure("cannot write: ");
  fd_ = -1;
  if (!why && ::rename(temp_.c_str(), path_.c_str()) != 0) why = failure("cannot replace it: ");
  if (why) {
    ::unlink(temp_.c_str());
    return why;
  }
  sync_directory(dir_);
  return std::nullopt;
}

void FileReplacement::abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temp_.c_str());
  fd_ = -1;
}

Problem replace_file(const std::string& path, const std::string& bytes) {
  FileReplacement file;
  if (Problem why = file.begin(path)) return why;
  if (!write_all(file.fd(), bytes)) return failure("cannot write: ");
  return file.commit();
}

}  // namespace pricedesk
