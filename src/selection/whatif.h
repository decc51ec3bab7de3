// Builds priced on the side: the model as loaded, a style chosen as on the
// style list, a build's steps and then some more, each priced by the same
// rules as the options screen.  The repair search asks "what if" many
// times; every such build goes through this one room, and the build on
// screen is put back when the room closes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pricebook/pricebook.h"
#include "selection/buildlog.h"

namespace pricedesk {

// A build's totals as the options screen's summary shows them (32-bit sums).
struct BuildTotals {
  int32_t invoice = 0;
  int32_t list = 0;
};
BuildTotals totals_of(const bigbuf& b);

class WhatIfBuilds {
 public:
  // The build of style `style` on `loaded` with `steps` (a style's typed
  // prices first, as the build log holds them).  While the room is open the
  // rules' messages go nowhere.
  WhatIfBuilds(const bigbuf& loaded, int16_t style, std::vector<BuildAction> steps);
  ~WhatIfBuilds();
  WhatIfBuilds(const WhatIfBuilds&) = delete;
  WhatIfBuilds& operator=(const WhatIfBuilds&) = delete;

  // The build as its steps leave it.
  const bigbuf& build() const { return *start_; }
  const std::vector<BuildAction>& steps() const { return steps_; }
  // The build's steps, then `more`: the book they leave, valid until the
  // next call.  `took`, when given, gets one flag per step of `more`.
  const bigbuf& after(std::span<const BuildAction> more, std::vector<bool>* took = nullptr);
  // Other steps in place of the build's own (from the model as loaded).
  const bigbuf& instead(std::span<const BuildAction> steps, std::span<const BuildAction> more,
                        std::vector<bool>* took = nullptr);
  // Starts a step on the book left by the last call: whether it took.
  bool then(const BuildAction& step);
  const bigbuf& current() const { return working_book(); }
  // Builds priced since the room opened.
  long builds() const { return builds_; }

 private:
  void replay(std::span<const BuildAction> steps, std::span<const BuildAction> more,
              std::vector<bool>* took);

  const bigbuf& loaded_;
  int16_t style_;
  std::vector<BuildAction> steps_;
  std::unique_ptr<bigbuf> saved_, start_, chosen_;
  struct Quiet;
  std::unique_ptr<Quiet> quiet_;
  long builds_ = 0;
};

}  // namespace pricedesk
