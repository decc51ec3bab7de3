#include "selection/listsearch.h"

#include <cstring>

#include "selection/optionscreen.h"
#include "selection/state.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/conventions.h"
#include "ui/prompt.h"

namespace pricedesk {

namespace {

void copy_text(char* to, size_t size, const char* from) {
  size_t n = strnlen(from, size - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// text is lower case already.
bool contains(const char* haystack, size_t length, const char* text, size_t text_length) {
  if (text_length > length) return false;
  for (size_t start = 0; start + text_length <= length; ++start) {
    size_t i = 0;
    while (i < text_length && lower(haystack[start + i]) == text[i]) ++i;
    if (i == text_length) return true;
  }
  return false;
}

// The stored code without the blanks that pad it to its field.
size_t code_length(const option& rec) {
  size_t n = strnlen(rec.id, sizeof rec.id);
  while (n > 0 && rec.id[n - 1] == ' ') --n;
  return n;
}

// True when the record's code or description contains text (already in
// lower case), ignoring the case of ASCII letters.  The stored code is
// looked at whole: the code a list shows is its first characters, so that
// is looked at too.
bool matches_lowered(const option& rec, const char* text, size_t text_length) {
  if (contains(rec.id, code_length(rec), text, text_length)) return true;
  const char* description = datatext(book, rec.descriptxr);
  return description && contains(description, std::strlen(description), text, text_length);
}

struct Needle {
  char text[kSearchChars + 1];
  size_t length;
};

Needle lowered(const char* text) {
  Needle n{};
  copy_text(n.text, sizeof n.text, text);
  n.length = std::strlen(n.text);
  for (size_t i = 0; i < n.length; ++i) n.text[i] = lower(n.text[i]);
  return n;
}

// On the option list, as its display flags stand now.
bool option_row_shows(const option& rec, int16_t index) {
  if (!chkifdisp(index)) return false;
  // A package-only record holds a row, but a blank one, until Alt-L.
  return selection.Eover || rec.stat != status::kHidden;
}

SearchFind::Where hidden_by(const option& rec) {
  if (rec.orgstat == status::kStandard && selection.dispincl == 0) return SearchFind::HiddenByF3;
  return SearchFind::HiddenByAltL;
}

// The records first..end-1 in search order: after `from`, wrapping, `from` last.
template <typename Visit>
void each_after(int16_t first, int16_t end, int16_t from, Visit visit) {
  int count = end - first;
  if (count <= 0) return;
  int start = from >= first && from < end ? from - first + 1 : 0;
  for (int step = 0; step < count; ++step) {
    int16_t i = static_cast<int16_t>(first + (start + step) % count);
    if (visit(i)) return;
  }
}

uint8_t prompt_attr(SearchList list) {
  return static_cast<uint8_t>(list == SearchList::Options ? colours.optfixatr : colours.selectboxatr);
}

SearchFind find_in(SearchList list, int16_t from, const char* text) {
  return list == SearchList::Options ? find_option(from, text) : find_style(from, text);
}

// Each message fits the box's 77 columns with the longest text.
void report_miss(SearchFind found, const char* text) {
  switch (found.where) {
    case SearchFind::HiddenByF3:
      dispmsgf("\"%s\" is hidden standard equipment: F3 shows it.", text);
      break;
    case SearchFind::HiddenByAltL:
      dispmsgf("\"%s\" is in an unlisted option: Alt-L shows it.", text);
      break;
    default:
      dispmsgf("Nothing matches \"%s\".", text);
      break;
  }
}

// The text to look for: asked for with '/', the last one with "n" or an
// empty prompt.  False when there is none.
bool search_text(int16_t k, SearchList list, char* text) {
  if (k == '/') {
    if (!prompt_line(24, prompt_attr(list), "Find: ", "Enter=find  Esc=cancel", text,
                     kSearchChars))
      return false;
    if (text[0]) {
      copy_text(selection.lastsearch, sizeof selection.lastsearch, text);
      return true;
    }
  }
  copy_text(text, kSearchChars + 1, selection.lastsearch);
  return text[0] != '\0';
}

}  // namespace

SearchFind find_option(int16_t from, const char* text) {
  const bigbuf& b = (*book.base);
  Needle n = lowered(text);
  SearchFind found;
  SearchFind hidden;
  each_after(b.stylecnt, records_in_use(b), from, [&](int16_t i) {
    const option& rec = b.options[i];
    if (!matches_lowered(rec, n.text, n.length)) return false;
    if (option_row_shows(rec, i)) {
      found = {SearchFind::Listed, i};
      return true;
    }
    if (hidden.where == SearchFind::Nowhere) hidden = {hidden_by(rec), i};
    return false;
  });
  return found.where == SearchFind::Listed ? found : hidden;
}

SearchFind find_style(int16_t from, const char* text) {
  const bigbuf& b = (*book.base);
  Needle n = lowered(text);
  SearchFind found;
  int16_t styles = b.stylecnt < records_in_use(b) ? b.stylecnt : records_in_use(b);
  each_after(0, styles, from, [&](int16_t i) {
    if (!matches_lowered(b.options[i], n.text, n.length)) return false;
    found = {SearchFind::Listed, i};
    return true;
  });
  return found;
}

int16_t search_key(int16_t k, SearchList list, int16_t from) {
  if (k != '/' && k != 'n') return -1;
  char text[kSearchChars + 1];
  if (!search_text(k, list, text)) return -1;
  SearchFind found = find_in(list, from, text);
  if (found.where == SearchFind::Listed) return found.index;
  report_miss(found, text);
  return -1;
}

}  // namespace pricedesk
