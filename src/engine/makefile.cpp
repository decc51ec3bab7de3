/*
 * Loads a make file into the catalogue lists. makeinit opens the file named in cat.makefile, so
 * build_makefile_name has to run first; it then sorts lines by their first character. A make line
 * starts a run in the shared model list and the model lines after it extend that run. The file
 * stays open in makesfp until the next makeinit or the engine's close.
 */
#include "engine/makefile.h"

#include <algorithm>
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

DosFile* open_makefile(CatalogueState& cat) {
  cat.nofile = 0;
  if (DosFile* fp = dos_open(cat.makefile, "r")) return fp;
  cat.nofile = 1;
  // "CARS" becomes "CARS" with a 'b' added, and the changed name stays in the catalogue. A name
  // with no room for the letter is tried again as it is.
  size_t n = strnlen(cat.makefile, sizeof cat.makefile);
  if (n + 1 < sizeof cat.makefile) {
    cat.makefile[n] = 'b';
    cat.makefile[n + 1] = 0;
  }
  return dos_open(cat.makefile, "r");
}

void read_make(const DataLine& line, makeinfo& make, int16_t first_model) {
  FieldReader fields(line);
  field_copy(fields.next(), make.make, kMakeName);
  // The run starts at the next free model, so a make without models has the same modxr as the make
  // after it.
  make.modxr = first_model;
  make.modcnt = 0;
}

// The list name is one word: leading spaces skipped, it ends at a space.
void read_list_name(const Field& f, char* out) {
  size_t i = 0;
  while (i < f.n && f.p[i] == ' ') ++i;
  // For "  AB CD" i stops at 2 and the word grows to two characters, giving "AB".
  Field word{f.p + i, 0, false};
  while (i + word.n < f.n && f.p[i + word.n] != ' ') ++word.n;
  field_copy(word, out, kListName);
}

}  // namespace

MakeLineKind make_line_kind(const char* line) { return make_line_kind(line[0]); }

MakeLineKind make_line_kind(char lead) {
  switch (lead) {
    case '*':
    case '\n':
    case '\0':
    case '#':
    case '>': return MakeLineKind::Other;
    case ' ': return MakeLineKind::Model;
    default: return MakeLineKind::Make;
  }
}

bool read_model(const char* line, modellist& model) { return read_model(DataLine::of(line), model); }

bool read_model(const DataLine& line, modellist& model) {
  const char* end = line.text.data() + line.text.size();
  FieldReader fields(line, std::min(line.text.data() + 1, end));  // after the leading space
  Field name = fields.next();
  // Refused before model is touched, so the caller's slot keeps what it held.
  if (!name.ended) return false;
  model = modellist{};
  field_copy(name, model.model, kModelName);
  Field list = fields.next();
  read_list_name(list, model.lstname);
  const char* from_price = list.ended ? fields.rest() : end;
  Field price = list.ended ? fields.next() : Field{};
  // Each field is read only if the one before it was ended; otherwise the reader has nothing
  // further and an empty field stands in.
  Field position = price.ended ? fields.next() : Field{};
  model.kprice = static_cast<int8_t>(data_number(price.p, price.stop));
  model.pricefp = field_int32(position);
  // The mark may stand anywhere from the price to the end of the line; a '*' in the name or list
  // name does not count.
  model.aprox = std::memchr(from_price, '*', static_cast<size_t>(end - from_price)) ? '*' : ' ';
  return true;
}

// A name that does not fit is not cut (that would name some other file):
// it is left empty, and its reading fails as that of a missing file does.
void build_makefile_name(const Config& cfg, int16_t entry, char* out, size_t size) {
  char suffix[sizeof cfg.autoyear];
  std::snprintf(suffix, sizeof suffix, "%s", cfg.autoyear);
  // Only trailing spaces go: "CARS" with the suffix "95 " gives "CARS95".
  for (size_t n = std::strlen(suffix); n > 0 && suffix[n - 1] == ' '; --n) suffix[n - 1] = '\0';
  const char* name = entry >= 0 && entry < kMakeFileEntries ? cfg.makelst[entry].filename : "";
  int len = std::snprintf(out, size, "%s%s", name, suffix);
  // snprintf returns the length it wanted to write, so a result equal to size already means that
  // the last character was lost to the terminating zero.
  if (len < 0 || static_cast<size_t>(len) >= size) out[0] = '\0';
}

int16_t makeinit(PriceBookState& bk, CatalogueState& cat, Config& cfg) {
  bk.list_only = switches.List != 0;
  if (cat.makesfp) {
    dos_close(cat.makesfp);
    cat.makesfp = nullptr;
  }
  char chosen[sizeof cat.makefile];  // without the alternative's "b"
  std::memcpy(chosen, cat.makefile, sizeof chosen);
  DosFile* fp = open_makefile(cat);
  // The name is built afresh for this second try, because open_makefile may have added its 'b' to
  // the first one.
  if (!fp && back_to_config_year(cfg, chosen)) {
    build_makefile_name(cfg, cat.detmake_opt, cat.makefile, sizeof cat.makefile);
    fp = open_makefile(cat);
  }
  // Returns before the lists are cleared, so the earlier makes and models remain while makesfp is
  // null.
  if (!fp) {
    notice_box(NoticeKind::FileUnreadable, "IO error on make file.", cat.makefile);
    return 0;
  }
  cat.makesfp = fp;
  std::memset(cat.makelist, 0, sizeof cat.makelist);
  std::memset(cat.models, 0, sizeof cat.models);
  std::memset(cat.modelpos, 0, sizeof cat.modelpos);
  int16_t i = -1, j = 0;
  bool make_taken = false;  // the current make found room in the list
  DataLines lines(fp, kMakeLineSize);
  DataLine line;
  while (lines.next(line)) {
    switch (make_line_kind(line.lead)) {
      case MakeLineKind::Other: break;
      case MakeLineKind::Model:
        // Models ahead of any make, or under a make that found no room, are skipped; otherwise
        // they would be counted to the make stored last.
        if (i < 0 || !make_taken) break;
        if (table_full(j, kMaxModels, "Model list full (100), model not loaded:", line.text)) break;
        // j moves on only after a good line, so a refused one leaves no gap in the run and its
        // slot is used by the next model.
        if (!read_model(line, cat.models[j])) break;
        cat.modelpos[j] = static_cast<int32_t>(lines.start());
        ++cat.makelist[i].modcnt;
        ++j;
        break;
      case MakeLineKind::Make:
        // i + 1 is both the number of makes stored and the next slot. If the first make has 3
        // models, the second gets modxr 3.
        make_taken = !table_full(i + 1, kMaxMakes, "Make list full (23), make not loaded:", line.text);
        if (make_taken) read_make(line, cat.makelist[++i], j);
        break;
    }
  }
  cat.makecnt = static_cast<int16_t>(i + 1);
  cat.makexr = 0;
  return cat.makecnt;
}

}  // namespace pricedesk
