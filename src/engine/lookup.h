// Finding a make-file entry, a make and a model again by the names a user
// saw, the way the data tool and the saved quotes name them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "pricebook/pricebook.h"
#include "shell/state.h"
#include "shell/text.h"

namespace pricedesk {

// Names compared without regard to case or the blanks around them.
bool same_name(const char* stored, const std::string& wanted);

// The configuration's make-file entry with this file name, else with this
// title; -1 when neither.
int find_makefile_entry(const Config& cfg, const std::string& filename, const std::string& title);
// In the make file read last: the make of this name, or -1; the model of
// this name (or list name) of make `make`, or -1.
int find_make_named(const CatalogueState& c, const std::string& name);
int find_model_named(const CatalogueState& c, int make, const std::string& name);

// The name among names nearest to typed, case not mattering, when one is
// near enough to be a slip of the keys (at most two characters off, and
// fewer than typed has); empty when none is.
std::string nearest_name(const std::vector<std::string>& names, const std::string& typed);
// In the make file read last: the nearest make name, the nearest model name
// of make `make` (or of every make, when it is -1).
std::string nearest_make(const CatalogueState& c, const std::string& typed);
std::string nearest_model(const CatalogueState& c, int make, const std::string& typed);

// How a code a user typed names a record among records [from, to) of b:
// by its stored code, else by the code as the screens show it (cut before
// its first "-", at most six characters), case not mattering either way.
// A code whose first character is one of hidden_leaders is shown blank:
// it is named by its stored code only and offered as a near miss never.
struct CodeMatch {
  int16_t record = -1;          // the record named; -1 when none or several
  std::vector<int16_t> alike;   // several records shown with this code
  std::string near;             // none: the nearest stored code, if one is near
};
CodeMatch match_code(const bigbuf& b, int from, int to, const std::string& typed,
                     const char* hidden_leaders);
// A record's code without the blanks that pad it.
std::string stored_code_of(const option& rec);
// What is wrong with a code that names no one record, for a message:
// "the screens show N records as CODE: A, B" (records shown alike), else
// " (did you mean X?)" to follow the message, or "".
std::string code_match_hint(const bigbuf& b, const CodeMatch& m, const std::string& typed);

}  // namespace pricedesk
