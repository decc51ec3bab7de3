#include "shell/config.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/notices.h"
#include "shell/state.h"

namespace pricedesk {

namespace {

constexpr size_t kPrefixChars = 16;
constexpr size_t kTitleChars = sizeof(makeentry::title) - 1;
// The make-file name gets the three-character year suffix appended later.
constexpr size_t kMakeNameChars = sizeof(makeentry::filename) - 4;
constexpr size_t kMessageChars = sizeof(msgbuf::mmsg) - 1;
constexpr int kMakeSlots = sizeof(Config::makelst) / sizeof(makeentry);
constexpr int kMessageSlots = sizeof(Config::mmmsg) / sizeof(msgbuf);

// Copies the field that starts at src into dst (at most max characters,
// the rest of the field skipped).  A field ends at ';', at the newline or at
// the end of the line.  Returns what follows its ';', or nullptr when the
// field was the last one of the line.
const char* take_field(const char* src, char* dst, size_t max) {
  size_t len = std::strcspn(src, ";\n");
  size_t kept = len < max ? len : max;
  std::memcpy(dst, src, kept);
  dst[kept] = 0;
  return src[len] == ';' ? src + len + 1 : nullptr;
}

// The text after the first ';', or nullptr when the line has none.
const char* after_first_separator(const char* line) {
  const char* p = std::strchr(line, ';');
  return p ? p + 1 : nullptr;
}

void take_prefix(Config& cfg, const char* line) {
  const char* field = after_first_separator(line);
  if (field) take_field(field, cfg.stylefilepfx, kPrefixChars);
}

void take_year(Config& cfg, const char* line) {
  const char* field = after_first_separator(line);
  long year = field ? leading_number(field) : 0;
  if (year == 0) year = 90;
  // Only a two-digit year makes a usable file-name suffix.
  if (year < 0 || year > 99) return;
  std::snprintf(cfg.autoyear, sizeof cfg.autoyear, ".%2d", static_cast<int>(year));
}

void take_make(Config& cfg, const char* line) {
  if (cfg.makefilecnt >= kMakeSlots) return;
  const char* field = after_first_separator(line);
  if (!field) return;
  makeentry entry{};
  const char* name = take_field(field, entry.title, kTitleChars);
  if (!name) return;
  take_field(name, entry.filename, kMakeNameChars);
  if (!entry.filename[0]) return;
  cfg.makelst[cfg.makefilecnt++] = entry;
}

void take_message(Config& cfg, const char* line) {
  if (cfg.mmmsgcnt >= kMessageSlots) return;
  const char* text = std::strlen(line) >= 3 ? line + 3 : "";
  msgbuf& slot = cfg.mmmsg[cfg.mmmsgcnt++];
  std::snprintf(slot.mmsg, sizeof slot.mmsg, "%.*s", static_cast<int>(kMessageChars), text);
}

// The owner line: "U; k;" and the owner text, each character combined with
// the low four bits of the key character k.  Returns false when the line
// holds no name.
bool take_owner(Config& cfg, const char* line) {
  const char* first = std::strchr(line, ';');
  const char* second = first ? std::strchr(first + 1, ';') : nullptr;
  if (!second || std::strlen(line) < 4) return false;
  uint8_t key = static_cast<uint8_t>(line[3]) & 0x0F;
  const char* text = second + 1;
  size_t len = std::strcspn(text, "\n");
  if (len == 0) return false;
  // Room for the closing blank and the terminator.
  size_t max = sizeof cfg.userid - 2;
  if (len > max) len = max;
  for (size_t i = 0; i < len; ++i)
    cfg.userid[i] = static_cast<char>(static_cast<uint8_t>(text[i]) ^ key);
  cfg.userid[len] = ' ';
  cfg.userid[len + 1] = 0;
  return true;
}

}  // namespace

long leading_number(const char* text) {
  return read_leading_number(text, LeadingBlanks::SpaceAndTab, NumberOverflow::Hold);
}

namespace {
// What the configuration set, before "+" and "-" can change it.
void keep_config_year(Config& cfg) { std::memcpy(cfg.confyear, cfg.autoyear, sizeof cfg.confyear); }
}  // namespace

void build_conffile_name(Config& cfg) {
  char* dot = std::strchr(cfg.conffile, '.');
  if (dot) *dot = 0;
  // Copied by hand: both names live in config, and strncat between members
  // of one object draws an overlap warning.
  size_t len = std::strlen(cfg.conffile);
  size_t room = sizeof cfg.conffile - len - 1;
  size_t n = room < 3 ? room : 3;
  for (size_t i = 0; i < n && cfg.autoyear[i]; ++i, ++len) cfg.conffile[len] = cfg.autoyear[i];
  cfg.conffile[len] = 0;
}

ConfigScan read_config(Config& cfg, DosFile* fp) {
  ConfigScan scan;
  cfg.makefilecnt = 0;
  cfg.mmmsgcnt = 0;
  char line[81];
  while (fgetl(line, kConfigLineLimit, fp)) {
    switch (line[0]) {
      case 'L': take_prefix(cfg, line); break;
      case 'Y': take_year(cfg, line); break;
      case 'M': take_make(cfg, line); break;
      case 'm': take_message(cfg, line); break;
      case 'U':
        if (take_owner(cfg, line)) scan.nouser = false;
        break;
      // 'X' marks where the owner line goes; the owner write finds it itself.
      default: break;  // colour lines and comments
    }
  }
  keep_config_year(cfg);
  return scan;
}

bool load_config(Config& cfg, ConfigScan& scan) {
  build_conffile_name(cfg);
  cfg.makefilecnt = 0;
  DosFile* fp = dos_open(cfg.conffile, "r");
  if (fp) {
    scan = read_config(cfg, fp);
    dos_close(fp);
  }
  if (!fp) keep_config_year(cfg);
  return fp != nullptr;
}

bool back_to_config_year(Config& cfg, const char* missing) {
  if (std::atoi(cfg.autoyear + 1) == std::atoi(cfg.confyear + 1)) return false;
  std::memcpy(cfg.autoyear, cfg.confyear, sizeof cfg.autoyear);
  char line1[80], line2[80];
  std::snprintf(line1, sizeof line1, "IO error on %.40s file.", missing);
  std::snprintf(line2, sizeof line2, "The year is 19%d again.  Hit any key to continue.",
                std::atoi(cfg.autoyear + 1));
  Notice notice;
  notice.kind = NoticeKind::FileUnreadable;
  notice.line1 = line1;
  notice.line2 = line2;
  notice.file = missing;
  notify(notice);
  return true;
}

}  // namespace pricedesk
