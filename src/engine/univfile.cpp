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

constexpr int kUnivLineSize = 80;
constexpr size_t kUnivTextSize = 44;
constexpr int16_t kLastLoadable = 253;

// "option" and the year suffix's first three characters: option.93.
void build_optionfile_name(CatalogueState& cat, const Config& cfg) {
  char* name = cat.optionfile;
  if (char* dot = std::strchr(name, '.')) *dot = 0;
  char base[sizeof cat.optionfile];
  std::snprintf(base, sizeof base, "%s", name);
  // Room is left for the suffix: the name and ".93" fit the 12 characters.
  std::snprintf(name, sizeof cat.optionfile, "%.8s%.3s", base, cfg.autoyear);
}

// Stores one "#n;text" line; x is the fill position of the block.
void load_univ_line(PriceBookState& bk, const DataLine& line, int& x) {
  int64_t n = line_number_held(line, line.text.data() + 1);
  if (n < 1 || n > kLastLoadable) return;
  const char* end = line.text.data() + line.text.size();
  const char* semi = static_cast<const char*>(std::memchr(line.text.data(), ';', line.text.size()));
  const char* text = semi ? semi + 1 : end;
  size_t length = static_cast<size_t>(end - text);
  if (x + static_cast<int>(length) + 1 > kUnivDataSize) {
    if (switches.debug) debugline("Universal text block full (4000), text left out:", line.text);
    return;
  }
  if (switches.debug && bk.univpt[n]) debugline("is a duplicate.  Hit any key to continue", line.text, true);
  char* at = bk.univdata + x;
  size_t stored = length < kUnivTextSize ? length : kUnivTextSize;
  std::memcpy(at, text, stored);
  at[stored] = 0;
  bk.univpt[n] = at;
  // Each text takes its full length in the block, though only 44 are kept.
  x += static_cast<int>(length) + 1;
}

}  // namespace

bool load_univfile(PriceBookState& bk, CatalogueState& cat, Config& cfg) {
  build_optionfile_name(cat, cfg);
  // Owned: with debug on, a report's box waits for a key while it is open.
  DosFileOwner fp(dos_open(cat.optionfile, "r"));
  if (!fp && back_to_config_year(cfg, cat.optionfile)) {
    build_optionfile_name(cat, cfg);
    fp.reset(dos_open(cat.optionfile, "r"));
  }
  // The message box alone tells of it: standard output belongs to the
  // full-screen terminal while the program runs.
  if (!fp) {
    notice_box(NoticeKind::FileUnreadable, "IO error on option.YR file.", cat.optionfile);
    return false;
  }
  if (!alloc_univdata(bk)) {
    fp.reset();
    notice_box(NoticeKind::OutOfMemory, " Memory allocation error, can not process cars");
    return false;
  }
  DataLines lines(fp.get(), kUnivLineSize);
  DataLine line;
  int x = 0;
  while (lines.next(line))
    if (line.lead == '#') load_univ_line(bk, line, x);
  bk.univdataflg = 1;
  fp.reset();
  if (switches.debug) {
    char report[64];
    std::snprintf(report, sizeof report, " Global opt size = %d, MAX = %d", x, kUnivDataSize);
    load_figures(report, {x, kUnivDataSize});
  }
  return true;
}

}  // namespace pricedesk
