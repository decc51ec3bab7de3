/*
 * Does the groundwork for rewriting a file through a temporary one and a rename. follow_links
 * finds the file that is really to be replaced, remove_stale_temps clears leftovers beside it, and
 * temp_template gives the pattern for the new temporary file, which claim_temp then locks. Cleanup
 * depends on both: is_temp_name accepts only names of that pattern, and is_stale spares a file
 * whose lock is held.
 */
#include "platform/filetarget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace pricedesk {

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel allows
constexpr size_t kTempSuffixChars = 6;  // mkstemp's XXXXXX
// A rewrite holds a lock on its temporary file from just after creating it;
// the age only covers that moment, and file systems without locks.
constexpr time_t kUnheldAfterSeconds = 60;
constexpr time_t kUnlockableAfterSeconds = 3600;

bool is_temp_name(const std::string& name, const std::string& prefix) {
  // For base "a.txt" the prefix is ".a.txt.", so ".a.txt.Ab3xY9" passes; a longer or shorter
  // ending does not.
  if (name.size() != prefix.size() + kTempSuffixChars || name.compare(0, prefix.size(), prefix))
    return false;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
      return false;
  }
  return true;
}

// Open, then judged on what was opened: a name swapped meanwhile cannot
// make us remove someone else's file.
bool is_stale(const std::string& path) {
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO of that name from blocking the
  // open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  bool stale = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
    time_t age = std::time(nullptr) - st.st_mtime;
    // EWOULDBLOCK means another rewrite holds the file, so it stays whatever its age. A lock
    // gained here goes with the close.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
      stale = age >= kUnheldAfterSeconds;
    else if (errno != EWOULDBLOCK)
      stale = age >= kUnlockableAfterSeconds;
  }
  ::close(fd);
  return stale;
}

}  // namespace

bool follow_links(const std::string& path, std::string& target) {
  std::string at = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st{};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = at;
      return true;
    }
    // The extra byte shows truncation: a result that fills the buffer may be cut short, so it is
    // refused.
    std::vector<char> to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = ::readlink(at.c_str(), to.data(), to.size());
    if (n < 0 || static_cast<size_t>(n) >= to.size()) {
      if (n >= 0) errno = ENAMETOOLONG;
      return false;
    }
    std::string next(to.data(), static_cast<size_t>(n));
    // A relative target counts from the link's own folder: "/a/b" pointing to "c" gives "/a/c".
    at = next[0] == '/' ? next : folder_of(at) + "/" + next;
  }
  errno = ELOOP;
  return false;
}

std::string temp_template(const std::string& dir, const std::string& base) {
  return dir + "/." + base + ".XXXXXX";
}

void claim_temp(int fd) { ::flock(fd, LOCK_EX | LOCK_NB); }

void remove_stale_temps(const std::string& dir, const std::string& base) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const std::string prefix = "." + base + ".";
  std::vector<std::string> stale;
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (is_temp_name(name, prefix) && is_stale(dir + "/" + name)) stale.push_back(name);
  }
  ::closedir(d);
  // Removal waits until the directory has been read, so it cannot disturb readdir.
  for (const std::string& name : stale) ::unlink((dir + "/" + name).c_str());
}

}  // namespace pricedesk
