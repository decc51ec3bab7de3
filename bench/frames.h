// The frames the program showed, as curses held them after each present:
// what the replay reference draws.  A frame file is a sequence of Frame
// records, written by bench_recorder and read by bench_replay.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace pricedesk::bench {

constexpr int kFrameRows = 25, kFrameCols = 80;

struct FrameCell {
  uint32_t glyph;  // a wide character
  uint32_t attrs;  // curses attributes less the colour pair
  int16_t fg, bg;  // the colours of its pair
  bool operator==(const FrameCell&) const = default;
};

struct Frame {
  int32_t cursor_row, cursor_col, cursor_visible;
  FrameCell cells[kFrameRows][kFrameCols];
};

inline std::vector<Frame> read_frames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<Frame> frames;
  Frame f;
  while (in.read(reinterpret_cast<char*>(&f), sizeof f)) frames.push_back(f);
  return frames;
}

}  // namespace pricedesk::bench
