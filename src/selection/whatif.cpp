/*
 * Prices variations of one build on engines kept apart from the caller's. The constructor leaves
 * three: one with the style chosen and its typed prices in, one with the build's steps taken on
 * top, and a scratch one on which questions are asked. after() and instead() refill the scratch
 * engine from one of the first two before taking steps; then() goes on from whatever the last call
 * left there.
 */
#include "selection/whatif.h"

#include <algorithm>


namespace pricedesk {

BuildTotals totals_of(const bigbuf& b) {
  const option& style = b.options[b.selstyxr];
  auto sum = [](int32_t a, int32_t s, int32_t o) {
    // Added as unsigned, so a sum past 2,147,483,647 wraps around to a negative number instead of
    // being undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(s) + static_cast<uint32_t>(o));
  };
  return {sum(style.discost, b.shcost, b.optcost), sum(style.dislist, b.shlist, b.optlist)};
}

WhatIfBuilds::WhatIfBuilds(const PricingEngine& from, int16_t style, std::vector<BuildAction> steps)
    : style_(style), steps_(std::move(steps)), chosen_(std::make_unique<PricingEngine>(from)) {
  // The style list's typed prices come before the style is chosen; they are
  // the same for every build of the room.
  const auto typed_prices = std::find_if(steps_.begin(), steps_.end(), [](const BuildAction& a) { return a.kind != 'L'; });
  chosen_->try_build(style_, std::vector<BuildAction>(steps_.begin(), typed_prices));
  // Erased only after try_build() has been given its copy; erasing also invalidates typed_prices.
  steps_.erase(steps_.begin(), typed_prices);
  start_ = std::make_unique<PricingEngine>(*chosen_);
  for (const BuildAction& a : steps_) start_->take_named(a);
  what_if_ = std::make_unique<PricingEngine>(*start_);
}

const bigbuf& WhatIfBuilds::what_if(const PricingEngine& from, std::span<const BuildAction> first,
                                    std::span<const BuildAction> more, std::vector<bool>* took) {
  ++builds_;
  what_if_->copy_build_from(from);
  for (const BuildAction& a : first) what_if_->take_named(a);
  if (took) took->clear();
  for (const BuildAction& a : more) {
    // A step that does not take is flagged, and the ones after it are still tried.
    bool ok = what_if_->take_named(a).done();
    if (took) took->push_back(ok);
  }
  return what_if_->build();
}

bool WhatIfBuilds::then(const BuildAction& step) {
  return what_if_->take_named(step).done();
}

const bigbuf& WhatIfBuilds::after(std::span<const BuildAction> more, std::vector<bool>* took) {
  return what_if(*start_, {}, more, took);
}

const bigbuf& WhatIfBuilds::instead(std::span<const BuildAction> steps, std::span<const BuildAction> more,
                                    std::vector<bool>* took) {
  return what_if(*chosen_, steps, more, took);
}

}  // namespace pricedesk
