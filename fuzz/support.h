// What every fuzz target shares: a private working directory, program
// state put back before each input, and key scripts drawn from the input.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/keyboard.h"
#include "shell/notices.h"

namespace pricedesk::fuzz {

// Once per process: a fresh temporary directory as the current directory,
// the printer sent to a file in it, a headless screen, scripted keys.
void setup_once();
// Before each input: every subsystem's state as at program start, the
// working directory empty, the key script empty.
void reset();

// Keys for the screens.  Each stands for a key pressed after the program
// was ready for it: a type-ahead flush keeps them, none is waiting ahead.
// Running out throws KeysExhausted.
class FuzzKeys : public KeySource {
 public:
  void push(int k) { keys_.push_back(k); }
  void push_text(const char* text) {
    while (*text) keys_.push_back(static_cast<unsigned char>(*text++));
  }
  void clear() { keys_.clear(); }
  int next_key() override;
  bool key_waiting() override { return false; }
  void flush() override {}

 private:
  std::deque<int> keys_;
};

// Takes every notice without showing it, as the data tool does: for the
// targets about the readers and the rules rather than the screens.
class QuietNotices : public NoticeSink {
 public:
  void take(const Notice&) override {}
};

void write_file(const char* name, const std::string& content);
// Copies a file of the bundled catalogue (data/) here.
void copy_data_file(const char* name);
FuzzKeys& keys();

// One of the keys the screens react to (moves, Enter, Esc, F-keys, the
// letters and signs of the menus and the options screen), by a byte.
int key_for(uint8_t byte);

// Runs a screen until it returns or its key script runs out.
template <class F>
void run_screen(F&& screen) {
  try {
    screen();
  } catch (const KeysExhausted&) {
  }
}

}  // namespace pricedesk::fuzz
