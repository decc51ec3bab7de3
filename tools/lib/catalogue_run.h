// Loading the catalogue of the current directory as the program does:
// configuration, universal texts, price books, make files and models.
#pragma once

#include <string>

#include "engine/catalogue.h"
#include "lib/commands.h"

namespace pricedesk::tools {

// Reads the configuration, then load_catalogue.
Problem open_catalogue();
// With the configuration read: loads the universal option file and
// allocates the price books.
Problem load_catalogue();
void close_catalogue();

// Sets the make file name of configuration entry k (from 0) with its year
// suffix and reads it with makeinit.  Returns makeinit's result.
int open_make_file(int k);
// The make file's name as the program opened it ("luxury.93").
std::string make_file_name(int k);

// The file a model's data lies in: its own style file, or the open make
// file when the data stands inside it.
std::string model_data_file(const modellist& m);

}  // namespace pricedesk::tools
