// Finding a make-file entry, a make and a model again by the names a user
// saw, the way the data tool and the saved quotes name them.
#pragma once

#include <string>

#include "shell/text.h"

namespace pricedesk {

// Names compared without regard to case or the blanks around them.
bool same_name(const char* stored, const std::string& wanted);

// The configuration's make-file entry with this file name, else with this
// title; -1 when neither.
int find_makefile_entry(const std::string& filename, const std::string& title);
// In the make file read last: the make of this name, or -1; the model of
// this name (or list name) of make `make`, or -1.
int find_make_named(const std::string& name);
int find_model_named(int make, const std::string& name);

}  // namespace pricedesk
