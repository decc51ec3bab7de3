#include "platform/dosfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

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

}  // namespace

std::string dos_resolve(const char* name) {
  std::string path(name ? name : "");
  for (char& c : path)
    if (c == '\\') c = '/';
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

DosFile* dos_open(const char* name, const char* mode) {
  std::string path = dos_resolve(name);
  if (path.empty()) return nullptr;
  std::string m(mode);
  if (m.find('b') == std::string::npos) m += 'b';
  FILE* fp = std::fopen(path.c_str(), m.c_str());
  if (!fp) return nullptr;
  if (m[0] == 'r') {
    struct stat st;
    if (::fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::fclose(fp);
      return nullptr;
    }
  }
  return new DosFile{fp, false, name};
}

void dos_close(DosFile* file) {
  if (!file) return;
  if (file->fp) std::fclose(file->fp);
  delete file;
}

char* dos_gets(char* buffer, int n, DosFile* file) {
  if (!file || !file->fp || n <= 0 || file->ctrlz) return nullptr;
  int len = 0;
  while (len < n - 1) {
    int c = getc_unlocked(file->fp);
    if (c == EOF) break;
    if (c == '\r') continue;
    if (c == 26) {
      file->ctrlz = true;
      break;
    }
    buffer[len++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (len == 0) return nullptr;
  buffer[len] = 0;
  return buffer;
}

long dos_tell(DosFile* file) {
  if (!file || !file->fp) return -1;
  return std::ftell(file->fp);
}

int dos_seek(DosFile* file, long position) {
  if (!file || !file->fp) return -1;
  file->ctrlz = false;
  return std::fseek(file->fp, position, SEEK_SET);
}

bool read_whole_file(const std::string& path, std::string& out) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return false;
  out.clear();
  char chunk[8192];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) out.append(chunk, got);
  bool ok = !std::ferror(in);
  int why = errno;
  std::fclose(in);
  errno = why;
  return ok;
}

std::string replace_file(const std::string& path, const std::string& bytes) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string tmp = dir + "/." + base + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return failure("cannot create a temporary file beside it: ");
  struct stat st{};
  mode_t mode = ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0644;
  std::string why;
  if (::fchmod(fd, mode) != 0 || !write_all(fd, bytes) || ::fsync(fd) != 0)
    why = failure("cannot write: ");
  if (::close(fd) != 0 && why.empty()) why = failure("cannot write: ");
  if (why.empty() && ::rename(tmp.c_str(), path.c_str()) != 0)
    why = failure("cannot replace it: ");
  if (!why.empty()) {
    ::unlink(tmp.c_str());
    return why;
  }
  sync_directory(dir);
  return "";
}

}  // namespace pricedesk
