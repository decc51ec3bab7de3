/*
 * Turns names and codes typed by a user into positions in the configuration, the catalogue lists
 * or a price book. The find functions compare whole names and give the first match or -1; the
 * nearest functions gather candidates for nearest_name, which ranks them by edits. match_code
 * combines both ways for record codes, and code_match_hint puts its failures into words. Makes and
 * models are looked up in lists that a make file reading must already have filled.
 */
#include "engine/lookup.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/catalogue.h"
#include "engine/codes.h"
#include "shell/state.h"

namespace pricedesk {

namespace {

// The text without the blanks around it, as a view: the batch compares a
// request's names with every model of a make, and a copy of each side per
// comparison was most of its cost on a large catalogue.
std::string_view trimmed_view(std::string_view text) {
  const size_t b = text.find_first_not_of(kBlankChars);
  if (b == std::string_view::npos) return {};
  return text.substr(b, text.find_last_not_of(kBlankChars) - b + 1);
}

}  // namespace

bool same_name(const char* stored, const std::string& wanted) {
  const std::string_view a = trimmed_view(stored), b = trimmed_view(wanted);
  if (a.size() != b.size()) return false;
  // toupper is defined for unsigned char values only; a plain char holding an accented letter may
  // be negative, hence the casts.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

int find_makefile_entry(const Config& cfg, const std::string& filename, const std::string& title) {
  const int n = cfg.makefilecnt < 5 ? cfg.makefilecnt : 5;
  for (int i = 0; i < n; ++i)
    if (same_name(cfg.makelst[i].filename, filename)) return i;
  // A second pass, so that a file name matching in a later entry still wins over a title matching
  // in an earlier one.
  for (int i = 0; i < n; ++i)
    if (same_name(cfg.makelst[i].title, title)) return i;
  return -1;
}

int find_make_named(const CatalogueState& c, const std::string& name) {
  for (int i = 0; i < c.makecnt && i < kMaxMakes; ++i)
    if (same_name(c.makelist[i].make, name)) return i;
  return -1;
}

int find_model_named(const CatalogueState& c, int make, const std::string& name) {
  if (make < 0 || make >= kMaxMakes) return -1;
  const makeinfo& m = c.makelist[make];
  // j indexes the list shared by all makes: modxr 12 and modcnt 3 try models 12, 13 and 14. The
  // result is such an index, not a place within the make.
  for (int j = m.modxr; j < m.modxr + m.modcnt && j < kMaxModels; ++j)
    if (j >= 0 && (same_name(c.models[j].model, name) || same_name(c.models[j].lstname, name)))
      return j;
  return -1;
}

namespace {

std::string upper(const std::string& text) {
  std::string u = trimmed(text);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The edits (a character changed, added or dropped) between a and b.
size_t edits_between(const std::string& a, const std::string& b) {
  // One row of the edit table is enough: row[j] is the cost of turning the part of a read so far
  // into the first j characters of b. For "AB" and "B" the row goes from 0 1 to 1 1 to 2 1, so the
  // answer is 1.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, as the next column needs it as its diagonal.
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string shown_code_of(const option& rec, const char* hidden_leaders) {
  if (code_hidden(rec.id, hidden_leaders)) return "";
  char shown[8];
  cut_code(rec.id, 6, shown);
  return upper(shown);
}

}  // namespace

std::string nearest_name(const std::vector<std::string>& names, const std::string& typed) {
  const std::string want = upper(typed);
  std::string best;
  // Starting at 3 admits two edits at most, and the strict comparison keeps the first of equally
  // near names. The edits must also be fewer than the typed characters: for "X1", "A1" is offered
  // but "AB", two edits away, is not. An empty text therefore matches nothing.
  size_t best_edits = 3;
  for (const std::string& name : names) {
    size_t edits = edits_between(upper(name), want);
    if (edits < best_edits && edits < want.size()) {
      best = trimmed(name);
      best_edits = edits;
    }
  }
  return best;
}

std::string nearest_make(const CatalogueState& c, const std::string& typed) {
  std::vector<std::string> names;
  for (int i = 0; i < c.makecnt && i < kMaxMakes; ++i)
    names.push_back(std::string(c.makelist[i].make, strnlen(c.makelist[i].make, sizeof c.makelist[i].make)));
  return nearest_name(names, typed);
}

std::string nearest_model(const CatalogueState& c, int make, const std::string& typed) {
  std::vector<std::string> names;
  for (int i = 0; i < c.makecnt && i < kMaxMakes; ++i) {
    if (make >= 0 && i != make) continue;
    const makeinfo& m = c.makelist[i];
    for (int j = m.modxr; j < m.modxr + m.modcnt && j < kMaxModels; ++j)
      if (j >= 0) names.push_back(std::string(c.models[j].model, strnlen(c.models[j].model, sizeof c.models[j].model)));
  }
  return nearest_name(names, typed);
}

std::string stored_code_of(const option& rec) {
  // strnlen stops at the field's end, so a code without a terminating zero is not read past it.
  return trimmed(std::string(rec.id, strnlen(rec.id, sizeof rec.id)));
}

CodeMatch match_code(const bigbuf& b, int from, int to, const std::string& typed,
                     const char* hidden_leaders) {
  CodeMatch m;
  const std::string want = upper(typed);
  to = std::min(to, static_cast<int>(records_in_use(b)));
  if (want.empty()) return m;
  // Stored codes are tried over the whole range before any shown code. With "ABC-1" and "ABC-2"
  // stored, typing "abc-2" names the second, while "abc" reaches the next pass and puts both in
  // alike, leaving record at -1.
  for (int i = std::max(from, 0); i < to; ++i)
    if (upper(stored_code_of(b.options[i])) == want) {
      m.record = static_cast<int16_t>(i);
      return m;
    }
  std::vector<std::string> codes;
  for (int i = std::max(from, 0); i < to; ++i) {
    const std::string shown = shown_code_of(b.options[i], hidden_leaders);
    if (shown.empty()) continue;  // internal: offered to nobody
    if (shown == want) m.alike.push_back(static_cast<int16_t>(i));
    codes.push_back(stored_code_of(b.options[i]));
  }
  if (m.alike.size() == 1) {
    m.record = m.alike.front();
    m.alike.clear();
    return m;
  }
  // A near miss is sought only when no shown code matched; several alike are reported as they are.
  if (m.alike.empty()) m.near = nearest_name(codes, typed);
  return m;
}

std::string code_match_hint(const bigbuf& b, const CodeMatch& m, const std::string& typed) {
  if (!m.alike.empty()) {
    std::string hint = "the screens show " + std::to_string(m.alike.size()) + " records as " + upper(typed) + ":";
    for (size_t i = 0; i < m.alike.size(); ++i)
      hint += (i ? ", " : " ") + stored_code_of(b.options[m.alike[i]]);
    return hint;
  }
  if (!m.near.empty()) return " (did you mean " + m.near + "?)";
  return "";
}

}  // namespace pricedesk
