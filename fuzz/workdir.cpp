/*
 * Gives a process its own temporary folder, named after its process id, and copies files by plain
 * system calls. make_workdir() first sweeps out folders whose id belongs to no running process,
 * then creates its own and has it removed at normal exit. The copy repeats opens, reads and writes
 * that a signal broke off.
 */
#include "workdir.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace pricedesk::fuzz {
namespace {

constexpr char kPrefix[] = "pricedesk-fuzz-";

// The string is built on the first call, which make_workdir() makes before it registers the exit
// handler, so it is still alive when the handler runs.
std::string& own_workdir() {
  static std::string dir;
  return dir;
}

void remove_own_workdir() {
  std::error_code ec;
  if (!own_workdir().empty()) fs::remove_all(own_workdir(), ec);
}

std::string temp_folder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// The process a folder name "pricedesk-fuzz-PID-XXXXXX" belongs to, or 0.
pid_t owner_of(const std::string& name) {
  if (name.rfind(kPrefix, 0) != 0) return 0;
  char* end = nullptr;
  // sizeof kPrefix counts the ending zero, hence the minus one: in pricedesk-fuzz-123-abcdef the
  // number starts at index 15 and must stop at a dash.
  long pid = std::strtol(name.c_str() + sizeof kPrefix - 1, &end, 10);
  return pid > 0 && *end == '-' ? static_cast<pid_t>(pid) : 0;
}

void remove_left_workdirs(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    pid_t owner = owner_of(entry.path().filename().string());
    if (owner == 0 || owner == ::getpid()) continue;
    // Signal 0 sends nothing and only asks whether the process exists; an error other than ESRCH,
    // such as EPERM, counts as existing.
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;  // still running
    std::error_code ignored;
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(entry.path(), ignored);
  }
}

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::string make_workdir() {
  std::string folder = temp_folder();
  remove_left_workdirs(folder);
  std::string tmpl = folder + "/" + kPrefix + std::to_string(::getpid()) + "-XXXXXX";
  if (!::mkdtemp(tmpl.data())) return "";
  if (own_workdir().empty()) std::atexit(remove_own_workdir);
  own_workdir() = tmpl;
  return tmpl;
}

bool copy_file_retrying(const std::string& from, const std::string& to) {
  int in = open_retrying(from.c_str(), O_RDONLY);
  if (in < 0) return false;
  int out = open_retrying(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = out >= 0;
  char buf[65536];
  while (ok) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = write_all(out, buf, static_cast<size_t>(n));
  }
  ::close(in);
  // A write error may show only at close, so its result counts too.
  if (out >= 0 && ::close(out) != 0) ok = false;
  return ok;
}

}  // namespace pricedesk::fuzz
