// Builds priced on the side: the model as loaded, a style chosen as on the
// style list, a build's steps and then some more, each priced by the same
// rules as the options screen.  The repair search asks "what if" many
// times; every such build goes through this one room, on an engine of its
// own, so the build it was asked about is never touched.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/engine.h"
#include "pricebook/pricebook.h"
#include "selection/buildlog.h"
#include "shell/notices.h"

namespace pricedesk {

// A build's totals as the options screen's summary shows them (32-bit sums).
struct BuildTotals {
  int32_t invoice = 0;
  int32_t list = 0;
};
BuildTotals totals_of(const bigbuf& b);

class WhatIfBuilds {
 public:
  // The build of style `style` on the model `from` has loaded, with `steps`
  // (a style's typed prices first, as the build log holds them), priced on
  // a copy of `from`: `from` and its build stay as they are.  While the
  // room is open the rules' messages go nowhere.
  WhatIfBuilds(const PricingEngine& from, int16_t style, std::vector<BuildAction> steps);
  WhatIfBuilds(const WhatIfBuilds&) = delete;
  WhatIfBuilds& operator=(const WhatIfBuilds&) = delete;

  // The build as its steps leave it.
  const bigbuf& build() const { return start_->build(); }
  // The build's steps after the style's typed prices.
  const std::vector<BuildAction>& steps() const { return steps_; }
  // The build's steps, then `more`: the book they leave, valid until the
  // next call.  `took`, when given, gets one flag per step of `more`.
  const bigbuf& after(std::span<const BuildAction> more, std::vector<bool>* took = nullptr);
  // Other steps in place of the build's own (from the style as chosen,
  // its typed prices taken).
  const bigbuf& instead(std::span<const BuildAction> steps, std::span<const BuildAction> more,
                        std::vector<bool>* took = nullptr);
  // Takes a step on the book left by the last call: whether it took.
  bool then(const BuildAction& step);
  const bigbuf& current() const { return what_if_->build(); }
  // Builds priced since the room opened.
  long builds() const { return builds_; }

 private:
  // A what-if: a copy of `from` with the steps `first`, then `more` taken.
  const bigbuf& what_if(const PricingEngine& from, std::span<const BuildAction> first,
                        std::span<const BuildAction> more, std::vector<bool>* took);

  QuietNotices quiet_;
  int16_t style_;
  std::vector<BuildAction> steps_;
  // The style chosen, then the build's steps: each what-if starts from the
  // build of one of them, on an engine of its own.
  std::unique_ptr<PricingEngine> chosen_, start_, what_if_;
  long builds_ = 0;
};

}  // namespace pricedesk
