// The options screen's "why, and how to get it" box: the highlighted
// record's reason and, when it cannot be had as the build stands, the
// repairs to choose from.
#pragma once

#include <cstdint>

#include "shell/notices.h"

namespace pricedesk {

// The key that opens the box on the options screen.
constexpr int16_t kExplainKey = '?';

// Shows the box for record entry of the build on screen.  Enter on a repair
// carries it out as the dealer's own steps (kept in the build's log); true
// when it did, and the screen has to show the new build.
bool explain_box(int16_t entry);

// The hint on the last list row that names the key, after the requirement
// error box.
void draw_explain_hint();

// While it lives, notes whether the rules showed the requirement error,
// passing every notice on to the sink that was there before.
class RequirementWatch : public NoticeSink {
 public:
  void take(const Notice& n) override;
  bool seen() const { return seen_; }

 private:
  NoticeSink* next_ = notice_sink();
  bool seen_ = false;
  ScopedNoticeSink routed_{this};
};

}  // namespace pricedesk
