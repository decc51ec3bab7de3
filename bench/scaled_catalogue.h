// A catalogue a whole number of times the size of another, for measuring
// how the data tool's commands grow with the catalogue.
#pragma once

#include <string>

namespace pricedesk::bench {

// The most copies a catalogue fits: five make files of 100 models each
// hold 17 copies of the bundled 28 models.
constexpr int kMaxScale = 17;

// Writes into dir (which must exist) a catalogue of `copies` times the
// models of the catalogue in from: every make keeps its name and holds each
// of its models `copies` times, the first as it was, each further one named
// with a letter after it (" B", " C"...) and its list name ending in "_" and that
// letter, with a copy of its style file or of its data block in the make
// file.  The makes are packed in order into as few make files as hold them
// (100 models each, a make running over into the next file), the
// configuration's other lines kept.  Throws std::runtime_error when the
// catalogue cannot be read or the copies do not fit.
void write_scaled_catalogue(const std::string& from, const std::string& dir, int copies);

}  // namespace pricedesk::bench
