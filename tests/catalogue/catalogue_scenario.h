// Shared by the catalogue's screen scenarios: the fixture catalogue and a
// screen backend that lets a test look at every screen the user was shown
// (the program shows the screen each time it waits for a key).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/harness.h"

namespace pricedesk::test {

struct ShownScreen {
  std::string rows[kScreenRows];
  uint8_t attrs[kScreenRows][kScreenCols];
};

class ScreenRecorder : public ScreenBackend {
 public:
  void present(const ScreenState& screen) override {
    ShownScreen shown;
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenCols; ++c) {
        shown.rows[r] += static_cast<char>(screen.cells[r][c] & 0xFF);
        shown.attrs[r][c] = static_cast<uint8_t>(screen.cells[r][c] >> 8);
      }
    }
    screens.push_back(shown);
    if (on_present) on_present();
  }
  int video_mode() override { return 7; }
  void close() override {}

  // The first screen shown whose row holds text at column col, or nullptr.
  const ShownScreen* find(int row, int col, const std::string& text) const {
    for (const ShownScreen& s : screens)
      if (s.rows[row].compare(static_cast<size_t>(col), text.size(), text) == 0) return &s;
    return nullptr;
  }

  std::vector<ShownScreen> screens;
  std::function<void()> on_present;  // runs while the program waits for a key
};

class CatalogueScenario : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    screen_set_backend(&recorder_);
  }
  void TearDown() override {
    screen_set_backend(nullptr);
    ProgramTest::TearDown();
  }
  // Keys typed one at a time, each after the program has caught up: a
  // type-ahead test or flush finds nothing waiting before it.
  void press(std::initializer_list<int> codes) {
    for (int k : codes) keys({Flush, k});
  }
  // The fixture data folder in the test directory and its configuration read.
  void use_catalogue(const char* config_variant = nullptr);

  ScreenRecorder recorder_;
};

}  // namespace pricedesk::test
