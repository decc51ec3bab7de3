#include "engine/univfile.h"

#include <cstdio>
#include <cstring>

#include "engine/catalogue.h"
#include "pricebook/fields.h"
#include "pricebook/pricebook.h"
#include "shell/config.h"
#include "shell/notices.h"
#include "shell/state.h"

namespace pricedesk {

namespace {

constexpr int kUnivLineSize = 80;  // in a buffer of 100
constexpr size_t kUnivTextSize = 44;
constexpr int16_t kLastLoadable = 253;

// "option" and the year suffix's first three characters: option.93.
void build_optionfile_name() {
  char* name = active_catalogue().optionfile;
  if (char* dot = std::strchr(name, '.')) *dot = 0;
  char base[sizeof active_catalogue().optionfile];
  std::snprintf(base, sizeof base, "%s", name);
  // Room is left for the suffix: the name and ".93" fit the 12 characters.
  std::snprintf(name, sizeof active_catalogue().optionfile, "%.8s%.3s", base, active_config().autoyear);
}

// Stores one "#n;text" line; x is the fill position of the block.
void load_univ_line(const char* line, int& x) {
  int64_t n = data_number_held(line + 1);
  if (n < 1 || n > kLastLoadable) return;
  const char* semi = std::strchr(line, ';');
  const char* end = line_end(line);
  const char* text = semi && semi < end ? semi + 1 : end;
  size_t length = static_cast<size_t>(end - text);
  if (x + static_cast<int>(length) + 1 > kUnivDataSize) {
    if (switches.debug) debugline("Universal text block full (4000), text left out:", line);
    return;
  }
  if (switches.debug && active_book().univpt[n])
    debugline("is a duplicate.  Hit any key to continue", line, true);
  char* at = active_book().univdata + x;
  size_t stored = length < kUnivTextSize ? length : kUnivTextSize;
  std::memcpy(at, text, stored);
  at[stored] = 0;
  active_book().univpt[n] = at;
  // Each text takes its full length in the block, though only 44 are kept.
  x += static_cast<int>(length) + 1;
}

}  // namespace

bool load_univfile() {
  build_optionfile_name();
  // Owned: with debug on, a report's box waits for a key while it is open.
  DosFileOwner fp(dos_open(active_catalogue().optionfile, "r"));
  if (!fp && back_to_config_year(active_catalogue().optionfile)) {
    build_optionfile_name();
    fp.reset(dos_open(active_catalogue().optionfile, "r"));
  }
  // The message box alone tells of it: standard output belongs to the
  // full-screen terminal while the program runs.
  if (!fp) {
    notice_box(NoticeKind::FileUnreadable, "IO error on option.YR file.", active_catalogue().optionfile);
    return false;
  }
  if (!alloc_univdata()) {
    fp.reset();
    notice_box(NoticeKind::OutOfMemory, " Memory allocation error, can not process cars");
    return false;
  }
  char line[100];
  int x = 0;
  while (fgetl(line, kUnivLineSize, fp.get()))
    if (line[0] == '#') load_univ_line(line, x);
  active_book().univdataflg = 1;
  fp.reset();
  if (switches.debug) {
    char report[64];
    std::snprintf(report, sizeof report, " Global opt size = %d, MAX = %d", x, kUnivDataSize);
    load_figures(report, {x, kUnivDataSize});
  }
  return true;
}

}  // namespace pricedesk
