/*
 * Hands out queued key codes in order. next_key steps over barriers, while flush drops keys up to
 * and including the first barrier, or the whole queue when it holds none.
 */
#include "support/scripted_keys.h"

namespace pricedesk::test {

void ScriptedKeys::push_text(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    keys_.push_back(*p);
}

int ScriptedKeys::next_key() {
  while (!keys_.empty() && keys_.front() == kFlushBarrier) keys_.pop_front();
  if (keys_.empty()) throw KeysExhausted();
  int k = keys_.front();
  keys_.pop_front();
  return k;
}

void ScriptedKeys::flush() {
  while (!keys_.empty() && keys_.front() != kFlushBarrier) keys_.pop_front();
  if (!keys_.empty()) keys_.pop_front();
}

}  // namespace pricedesk::test
