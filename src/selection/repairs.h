// What it would take: for a record the build cannot take now, the smallest
// sets of changes to the dealer's own steps (selections taken back, forced
// statuses or typed prices dropped, options added) after which the record
// is on the vehicle and every rule holds, each priced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "selection/whatif.h"

namespace pricedesk {

struct Repair {
  std::vector<int16_t> remove;   // selections taken back (Del)
  std::vector<int16_t> unforce;  // forced statuses and typed prices dropped
  // Options to select, in an order in which each can be selected after the
  // ones before it; the record itself last unless another brings it in.
  std::vector<int16_t> add;
  bool selects_record = false;  // the record itself is the last of `add`
  BuildTotals after;  // the totals with the repair made
  int32_t invoice_change = 0, list_change = 0;
  // Changes the dealer makes beyond selecting the record itself.
  size_t changes() const;
};

enum class Orderable : uint8_t {
  already,     // the vehicle has it
  now,         // it can be selected as the build stands (one empty repair)
  with_repair, // it can be had with one of the repairs
  no_repair,   // no set of changes within the search's reach gives it
  not_here,    // the style does not offer it at all (or it is no option)
};

struct RepairAnswer {
  int16_t record = -1;
  Orderable verdict = Orderable::no_repair;
  std::vector<Repair> repairs;  // best first: fewest changes, then the
                                // smallest change to the list total, then
                                // to the invoice total
  bool searched_all = true;     // false when the search met its bounds
};

// The most changes a repair may hold, and how many what-if builds one
// search may price before it gives up on completeness.
constexpr size_t kMaxRepairChanges = 4;
constexpr long kMaxRepairBuilds = 20000;

// Up to `want` minimal repairs that put record `target` on the build of
// `room`.  No repair contains another.
RepairAnswer find_repairs(WhatIfBuilds& room, int16_t target, size_t want = 3);

// Whether the record can be had at all in the room's build, by the same
// search (at most one repair looked for).
bool can_be_had(WhatIfBuilds& room, int16_t target);

// The styles of the model the engine has loaded (indexes) in which the
// record can be had, each from the style's empty build.
std::vector<int16_t> styles_offering(const PricingEngine& engine, int16_t target);

// The build's steps with repair r made, as the dealer's own steps: the
// typed prices and forced statuses it drops left out, then a Del for each
// selection it takes back and an Ins for each option it adds.
std::vector<BuildAction> repaired_steps(const std::vector<BuildAction>& steps, const Repair& r,
                                        const bigbuf& b);

// The repair's changes in words: "remove X; select Y, then Z".
std::string repair_words(const Repair& r, const bigbuf& b);

}  // namespace pricedesk
