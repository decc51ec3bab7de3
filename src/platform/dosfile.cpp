#include "platform/dosfile.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <set>
#include <vector>

namespace pricedesk {

namespace {

// Every open file stays reachable from here, also when a test's key script
// runs out while a screen holds a file open.
std::set<DosFile*>& open_files() {
  static std::set<DosFile*> files;
  return files;
}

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
  DosFile* file = new DosFile{fp, false, name};
  open_files().insert(file);
  return file;
}

void dos_close(DosFile* file) {
  if (!file) return;
  if (file->fp) std::fclose(file->fp);
  open_files().erase(file);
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

}  // namespace pricedesk
