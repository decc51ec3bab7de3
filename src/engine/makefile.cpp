#include "engine/makefile.h"

#include <cstring>

#include "engine/catalogue.h"
#include "pricebook/fields.h"
#include "shell/config.h"
#include "shell/notices.h"
#include "shell/state.h"

namespace pricedesk {

namespace {

constexpr int kMakeLineSize = 80;
constexpr size_t kMakeName = 17;
constexpr size_t kModelName = 19;
constexpr size_t kListName = 13;

DosFile* open_makefile() {
  active_catalogue().nofile = 0;
  if (DosFile* fp = dos_open(active_catalogue().makefile, "r")) return fp;
  active_catalogue().nofile = 1;
  size_t n = strnlen(active_catalogue().makefile, sizeof active_catalogue().makefile);
  if (n + 1 < sizeof active_catalogue().makefile) {
    active_catalogue().makefile[n] = 'b';
    active_catalogue().makefile[n + 1] = 0;
  }
  return dos_open(active_catalogue().makefile, "r");
}

void read_make(const char* line, makeinfo& make, int16_t first_model) {
  FieldReader fields(line);
  field_copy(fields.next(), make.make, kMakeName);
  make.modxr = first_model;
  make.modcnt = 0;
}

// The list name is one word: leading spaces skipped, it ends at a space.
void read_list_name(const Field& f, char* out) {
  size_t i = 0;
  while (i < f.n && f.p[i] == ' ') ++i;
  Field word{f.p + i, 0, false};
  while (i + word.n < f.n && f.p[i + word.n] != ' ') ++word.n;
  field_copy(word, out, kListName);
}

}  // namespace

MakeLineKind make_line_kind(const char* line) {
  switch (line[0]) {
    case '*':
    case '\n':
    case '\0':
    case '#':
    case '>': return MakeLineKind::Other;
    case ' ': return MakeLineKind::Model;
    default: return MakeLineKind::Make;
  }
}

bool read_model(const char* line, modellist& model) {
  FieldReader fields(line + 1);  // after the leading space
  Field name = fields.next();
  if (!name.ended) return false;
  model = modellist{};
  field_copy(name, model.model, kModelName);
  Field list = fields.next();
  read_list_name(list, model.lstname);
  const char* from_price = fields.rest();
  if (!list.ended) from_price = line_end(line);
  Field price = list.ended ? fields.next() : Field{};
  Field position = price.ended ? fields.next() : Field{};
  model.kprice = static_cast<int8_t>(data_number(price.p));
  model.pricefp = data_int32(position.p);
  const char* end = line_end(line);
  model.aprox = std::memchr(from_price, '*', static_cast<size_t>(end - from_price)) ? '*' : ' ';
  return true;
}

// A name that does not fit is not cut (that would name some other file):
// it is left empty, and its reading fails as that of a missing file does.
void build_makefile_name(int16_t entry, char* out, size_t size) {
  char suffix[sizeof active_config().autoyear];
  std::snprintf(suffix, sizeof suffix, "%s", active_config().autoyear);
  for (size_t n = std::strlen(suffix); n > 0 && suffix[n - 1] == ' '; --n) suffix[n - 1] = '\0';
  const char* name = entry >= 0 && entry < kMakeFileEntries ? active_config().makelst[entry].filename : "";
  int len = std::snprintf(out, size, "%s%s", name, suffix);
  if (len < 0 || static_cast<size_t>(len) >= size) out[0] = '\0';
}

int16_t makeinit() {
  price_mode.Dealer = switches.List ? 1 : 0;
  if (active_catalogue().makesfp) {
    dos_close(active_catalogue().makesfp);
    active_catalogue().makesfp = nullptr;
  }
  char chosen[sizeof active_catalogue().makefile];  // without the alternative's "b"
  std::memcpy(chosen, active_catalogue().makefile, sizeof chosen);
  DosFile* fp = open_makefile();
  if (!fp && back_to_config_year(chosen)) {
    build_makefile_name(active_catalogue().detmake_opt, active_catalogue().makefile, sizeof active_catalogue().makefile);
    fp = open_makefile();
  }
  if (!fp) {
    notice_box(NoticeKind::FileUnreadable, "IO error on make file.", active_catalogue().makefile);
    return 0;
  }
  active_catalogue().makesfp = fp;
  std::memset(active_catalogue().makelist, 0, sizeof active_catalogue().makelist);
  std::memset(active_catalogue().models, 0, sizeof active_catalogue().models);
  std::memset(active_catalogue().modelpos, 0, sizeof active_catalogue().modelpos);
  int16_t i = -1, j = 0;
  bool make_taken = false;  // the current make found room in the list
  char line[kMakeLineSize];
  while (fgetl(line, kMakeLineSize, fp)) {
    switch (make_line_kind(line)) {
      case MakeLineKind::Other: break;
      case MakeLineKind::Model:
        if (i < 0 || !make_taken) break;
        if (table_full(j, kMaxModels, "Model list full (100), model not loaded:", line)) break;
        if (!read_model(line, active_catalogue().models[j])) break;
        active_catalogue().modelpos[j] = static_cast<int32_t>(fgetl_last.pos);
        ++active_catalogue().makelist[i].modcnt;
        ++j;
        break;
      case MakeLineKind::Make:
        make_taken = !table_full(i + 1, kMaxMakes, "Make list full (23), make not loaded:", line);
        if (make_taken) read_make(line, active_catalogue().makelist[++i], j);
        break;
    }
  }
  active_catalogue().makecnt = static_cast<int16_t>(i + 1);
  active_catalogue().makexr = 0;
  return active_catalogue().makecnt;
}

}  // namespace pricedesk
