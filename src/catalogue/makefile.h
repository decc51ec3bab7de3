// The make file reader: the make and model lists.
#pragma once

#include <cstdint>

#include "catalogue/state.h"

namespace pricedesk {

// What a line of the lists is to the make file reader, by its first
// character: a model line starts with a space, comment ('*', '#'), option
// ('>') and empty lines are neither, every other line is a make line.
// A model line counts only after a make line, and only when read_model
// takes it.
enum class MakeLineKind { Other, Make, Model };
MakeLineKind make_line_kind(const char* line);
// Reads a model line (its leading space included) into model; false for a
// line that is no model line (no ";").
bool read_model(const char* line, modellist& model);

// Opens catalogue.makefile (or its alternative with "b"), reads the lists,
// leaves the file open in catalogue.makesfp.  Returns makecnt, or 0.
int16_t makeinit();

}  // namespace pricedesk
