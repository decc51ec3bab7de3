// Keys for runs of the whole program: each stands for a key pressed after
// the program was ready for it, so a flush keeps them and none is waiting
// ahead, and a walk reaches the screens it is written for.  A walk may hold
// actions (something done to the files between two keys), and remembers
// every screen it was shown, for checks on messages that came and went.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/keyboard.h"
#include "support/harness.h"

namespace pricedesk::test {

class WalkKeys : public KeySource {
 public:
  explicit WalkKeys(std::vector<int> keys) : keys_(keys.begin(), keys.end()) {}
  // Runs `action` when the walk gets to this point (before the next key).
  void then(std::function<void()> action) {
    keys_.push_back(kAction);
    actions_.push_back(std::move(action));
  }
  void push(std::initializer_list<int> keys) { keys_.insert(keys_.end(), keys); }

  int next_key() override {
    while (!keys_.empty() && keys_.front() == kAction) {
      keys_.pop_front();
      actions_.front()();
      actions_.pop_front();
    }
    if (keep_screens_) screens_ += screen_dump();
    // PRICEDESK_HOSTILE_TRACE=1 shows the screen each key of the walk meets.
    if (std::getenv("PRICEDESK_HOSTILE_TRACE"))
      std::fprintf(stderr, "--- next key %d\n%s", keys_.empty() ? -1 : keys_.front(),
                   screen_dump().c_str());
    if (keys_.empty()) throw KeysExhausted();
    int k = keys_.front();
    keys_.pop_front();
    return k;
  }
  bool key_waiting() override { return false; }
  void flush() override {}

  void keep_screens() { keep_screens_ = true; }
  // Whether the text showed on any screen that waited for a key.
  bool showed(const std::string& text) const { return screens_.find(text) != std::string::npos; }
  const std::string& screens() const { return screens_; }

 private:
  static constexpr int kAction = -1000;
  std::deque<int> keys_;
  std::deque<std::function<void()>> actions_;
  bool keep_screens_ = false;
  std::string screens_;
};

namespace watched_run {
inline char running[200];
inline void on_hang(int) {
  const char msg[] = "\nhostile run hung: ";
  (void)!::write(2, msg, sizeof msg - 1);
  (void)!::write(2, running, std::strlen(running));
  (void)!::write(2, "\n", 1);
  ::_exit(3);
}
}  // namespace watched_run

// Runs the program's menu loop on the keys given so far, to its exit or the
// end of the keys.  A run that neither ends nor waits for a key within 20
// seconds is a hang: a watchdog ends the test program, naming the run, so
// that the test fails instead of waiting.
inline void run_watched(const std::string& name) {
  std::snprintf(watched_run::running, sizeof watched_run::running, "%s", name.c_str());
  ::signal(SIGALRM, watched_run::on_hang);
  ::alarm(20);
  try {
    run_menu_loop();
  } catch (const KeysExhausted&) {
    // the end of the walk
  }
  ::alarm(0);
}

}  // namespace pricedesk::test
