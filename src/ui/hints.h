// Hints of our own for the keys the program has beyond its classic ones,
// and the confirmation of a print job: shown where a newcomer looks and
// never over a row of the classic screens.
#pragma once

#include <optional>
#include <string>

#include "platform/screen.h"

namespace pricedesk {

struct Hints {
  // Shown on row 23 while the next key is awaited, then taken away: the
  // screen under it comes back before the key acts.
  std::string at_next_key;
  // The options screen has been open in this run (its keys are then hinted
  // on the main menu).
  bool options_seen = false;
};
inline Hints hints;

// Puts text on row 23 for the next key, whatever screen waits for it.
void hint_at_next_key(std::string text);
// Drop the hint waiting for the next key: a message box takes its place.
void drop_hint();
// The hint waiting for the next key, drawn while this lives around a key
// read: the row it covered, the cursor and the attribute come back when it
// ends, before the key acts.
class PendingHint {
 public:
  PendingHint();
  ~PendingHint();
  PendingHint(const PendingHint&) = delete;
  PendingHint& operator=(const PendingHint&) = delete;

 private:
  std::optional<ScreenOverlay> covered_;
  int row_ = 0, col_ = 0, attr_ = 0;
};

// What the user is told when a print job went out.
std::string printed_hint(const std::string& destination);

}  // namespace pricedesk
