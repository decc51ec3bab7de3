// Keys for tests and fuzz targets: a script of key codes.  When the script
// runs out, next_key throws KeysExhausted so that a test fails clearly
// instead of hanging.
#pragma once

#include <deque>
#include <vector>

#include "platform/keyboard.h"

namespace pricedesk::test {

class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys() = default;
  explicit ScriptedKeys(std::vector<int> keys) : keys_(keys.begin(), keys.end()) {}
  void push(int k) { keys_.push_back(k); }
  void push_text(const char* text);  // each byte a key
  int next_key() override;
  bool key_waiting() override { return !keys_.empty() && keys_.front() >= 0; }
  // A flush throws away keys up to the next barrier (a pushed kFlushBarrier),
  // which stands for "the user typed the rest after the program flushed".
  void flush() override;
  size_t remaining() const { return keys_.size(); }
  static constexpr int kFlushBarrier = -1;

 private:
  std::deque<int> keys_;
};

}  // namespace pricedesk::test
