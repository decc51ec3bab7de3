#include "selection/whatif.h"

#include "selection/stylelist.h"
#include "shell/notices.h"

namespace pricedesk {

BuildTotals totals_of(const bigbuf& b) {
  const option& style = b.options[b.selstyxr];
  auto sum = [](int32_t a, int32_t s, int32_t o) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(s) + static_cast<uint32_t>(o));
  };
  return {sum(style.discost, b.shcost, b.optcost), sum(style.dislist, b.shlist, b.optlist)};
}

// The rules speak to a person through the notice sink; nobody is
// listening to a build priced on the side.
struct WhatIfBuilds::Quiet : NoticeSink {
  void take(const Notice&) override {}
  ScopedNoticeSink routed{this};
};

namespace {

bool chosen(char stat) { return stat == status::kSelected || stat == status::kDestination; }

// Whether step a, just applied to record xr whose status was `before`,
// did what its key asks.
bool step_took(const BuildAction& a, int16_t xr, char before) {
  const option& rec = working_book().options[xr];
  switch (a.kind) {
    case 'A': return chosen(rec.stat);
    case 'D': return chosen(before) && !chosen(rec.stat);
    case 'T': return chosen(before) ? !chosen(rec.stat) : chosen(rec.stat);
    default: return true;
  }
}

}  // namespace

WhatIfBuilds::WhatIfBuilds(const bigbuf& loaded, int16_t style, std::vector<BuildAction> steps)
    : loaded_(loaded), style_(style), steps_(std::move(steps)), quiet_(std::make_unique<Quiet>()) {
  saved_ = std::make_unique<bigbuf>(working_book());
  // The style list's typed prices come before the style is chosen; they are
  // the same for every build of the room.
  working_book() = loaded_;
  size_t k = 0;
  for (; k < steps_.size() && steps_[k].kind == 'L'; ++k) {
    int16_t xr = find_action_record(steps_[k], 0, working_book().stylecnt);
    if (xr >= 0) apply_action_at(xr, steps_[k]);
  }
  select_style_headless(style_);
  chosen_ = std::make_unique<bigbuf>(working_book());
  steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(k));
  replay(steps_, {}, nullptr);
  start_ = std::make_unique<bigbuf>(working_book());
}

WhatIfBuilds::~WhatIfBuilds() { working_book() = *saved_; }

bool WhatIfBuilds::then(const BuildAction& step) {
  bigbuf& b = working_book();
  int16_t xr = find_action_record(step, b.stylecnt, records_in_use(b));
  if (xr < 0) return false;
  const char before = b.options[xr].stat;
  apply_action_at(xr, step);
  return step_took(step, xr, before);
}

void WhatIfBuilds::replay(std::span<const BuildAction> steps, std::span<const BuildAction> more,
                          std::vector<bool>* took) {
  ++builds_;
  working_book() = *chosen_;
  for (const BuildAction& a : steps) then(a);
  if (took) took->clear();
  for (const BuildAction& a : more) {
    bool ok = then(a);
    if (took) took->push_back(ok);
  }
}

const bigbuf& WhatIfBuilds::after(std::span<const BuildAction> more, std::vector<bool>* took) {
  ++builds_;
  working_book() = *start_;
  if (took) took->clear();
  for (const BuildAction& a : more) {
    bool ok = then(a);
    if (took) took->push_back(ok);
  }
  return working_book();
}

const bigbuf& WhatIfBuilds::instead(std::span<const BuildAction> steps, std::span<const BuildAction> more,
                                    std::vector<bool>* took) {
  replay(steps, more, took);
  return working_book();
}

}  // namespace pricedesk
