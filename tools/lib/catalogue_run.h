// Names of the catalogue's files as the program builds them: a make file with
// its year suffix, and the file a model's data lies in.
#pragma once

#include <string>

#include "engine/catalogue.h"
#include "shell/state.h"
#include "lib/commands.h"

namespace pricedesk::tools {

// The make file's name as the program opened it ("luxury.93").
std::string make_file_name(const Config& cfg, int k);

// The file a model's data lies in: its own style file, or the open make
// file when the data stands inside it.
std::string model_data_file(const CatalogueState& c, const Config& cfg, const modellist& m);

}  // namespace pricedesk::tools
