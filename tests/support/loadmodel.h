// Test support: loads one style file into the working price book the way
// model loading does, and chooses a style the way the style list does.
#pragma once

#include <cstdint>
#include <string>

namespace pricedesk::test {

// Allocates the price books (when not yet done), makes model 0 a model
// with its own style file and reads `path` with both passes into *book.base.
// False when the file cannot be opened.
bool load_style_file(const std::string& path);

// Makes the price book just read the one as loaded (*book.base2), as
// reading a model does: what the screens' engine builds from.
void keep_as_loaded();

// Marks style k chosen and prepares the options as the options screen does
// on entry: the style's relations and price changes, the package clean-up,
// then the first pricing.
void choose_style(int16_t k);

// Index of the first record whose code starts with `code`, or -1.
int16_t record_index(const char* code);

}  // namespace pricedesk::test
