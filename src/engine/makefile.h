// The make file reader: the make and model lists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/catalogue.h"
#include "pricebook/pricebook.h"
#include "shell/config.h"
#include "shell/state.h"

namespace pricedesk {

// What a line of the lists is to the make file reader, by its first
// character: a model line starts with a space, comment ('*', '#'), option
// ('>') and empty lines are neither, every other line is a make line.
// A model line counts only after a make line, and only when read_model
// takes it.
enum class MakeLineKind { Other, Make, Model };
MakeLineKind make_line_kind(const char* line);
MakeLineKind make_line_kind(char lead);  // by the line's first character
// Reads a model line (its leading space included) into model; false for a
// line that is no model line (no ";").
bool read_model(const char* line, modellist& model);
bool read_model(const DataLine& line, modellist& model);

// The make-file entries the configuration has room for.
constexpr int kMakeFileEntries = static_cast<int>(sizeof Config::makelst / sizeof Config::makelst[0]);

// The name of make-file entry `entry` of the configuration: its file name
// and the year suffix, in out (size bytes).
void build_makefile_name(const Config& cfg, int16_t entry, char* out, size_t size);

// Opens cat.makefile (or its alternative with "b"), reads the lists,
// leaves the file open in cat.makesfp.  Returns makecnt, or 0.  A missing
// file of a year not the configuration's puts cfg back on its year.
// The price books take the l switch's list-prices-only mode with it.
int16_t makeinit(PriceBookState& bk, CatalogueState& cat, Config& cfg);

}  // namespace pricedesk
