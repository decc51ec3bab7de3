// A key script that takes a picture of the screen each time the program
// waits for a key, so a test can look at a box that is gone by the end.
#pragma once

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/harness.h"

namespace pricedesk::test {

struct Snapshot {
  std::vector<std::string> rows;
  std::vector<uint8_t> attrs;  // row by row
  std::string text(int row, int col, int len) const {
    return rows[static_cast<size_t>(row)].substr(static_cast<size_t>(col), static_cast<size_t>(len));
  }
  uint8_t attr(int row, int col) const { return attrs[static_cast<size_t>(row * kScreenCols + col)]; }
};

inline Snapshot take_snapshot() {
  Snapshot s;
  for (int r = 0; r < kScreenRows; ++r) {
    s.rows.push_back(row_text(r));
    for (int c = 0; c < kScreenCols; ++c) s.attrs.push_back(attr_at(r, c));
  }
  return s;
}

class WatchingKeys : public ScriptedKeys {
 public:
  int next_key() override {
    snapshots.push_back(take_snapshot());
    return ScriptedKeys::next_key();
  }
  // The screen as it was when the n-th key (from 0) was asked for.
  const Snapshot& at(size_t n) const { return snapshots.at(n); }
  std::vector<Snapshot> snapshots;
};

}  // namespace pricedesk::test
