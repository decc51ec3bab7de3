// Repairs against an exhaustive search: on a small model every set of
// changes to the dealer's steps is tried, in every order of its additions,
// and the minimal ones that work are worked out independently of the
// search under test, which must find exactly those, best first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <tuple>

#include "pricebook/pricebook.h"
#include "selection/repairs.h"
#include "selection/screenengine.h"
#include "support/harness.h"
#include "support/loadmodel.h"

namespace pricedesk::test {
namespace {

// Counts only 'S' and 'D'; an option present with another status, such as 's' or 'i', can't stand
// in for a kept or added selection.
bool chosen(char s) { return s == 'S' || s == 'D'; }
bool obtained(char s) { return is_present(s) || s == 'D'; }

// Code and ref come from the same record, so they agree. The precision in %.7s ends the read after
// seven characters even without a terminator.
BuildAction step_on(const bigbuf& b, char kind, int16_t xr, const char* typed = "") {
  BuildAction a;
  a.kind = kind;
  std::snprintf(a.code, sizeof a.code, "%.7s", b.options[xr].id);
  a.ref = b.options[xr].ref;
  std::snprintf(a.typed, sizeof a.typed, "%s", typed);
  return a;
}

// A change as the exhaustive search writes it: kind and record.
using Change = std::pair<char, int16_t>;

struct Found {
  std::set<Change> changes;
  BuildTotals after;
  int32_t invoice_change, list_change;
};

// Every set of changes, smallest first, each tried with every order of
// its additions; the minimal sets that put the target on the vehicle.
class Exhaustive {
 public:
  // Lists the single changes the search may combine. A record set by hand gives '!' besides its
  // '-' or '+', so one record can give two changes. The target gets no '+', since selecting it
  // isn't counted as a change.
  Exhaustive(WhatIfBuilds& room, int16_t target) : room_(room), b_(room.build()), target_(target) {
    for (int16_t i = b_.stylecnt; i < b_.optcnt; ++i) {
      const option& rec = b_.options[i];
      // An option with 'D' in both stat and orgstat isn't counted as a selection: it gets no '-',
      // and a repair may lose it.
      bool selection = chosen(rec.stat) && !(rec.stat == 'D' && rec.orgstat == 'D');
      if (selection) selected_.push_back(i);
      if (selection) all_.push_back({'-', i});
      else if (i != target_) all_.push_back({'+', i});
      if (is_by_hand(rec.refline)) all_.push_back({'!', i});
    }
  }

  // Going by size means that every smaller minimal set is known when a set is tried, so the
  // superset test leaves only minimal ones. Bit j of the mask stands for all_[j]: with n = 3 and k
  // = 2 the masks are 3, 5 and 6. The masks double with each extra change, and n must stay below
  // 64.
  std::vector<Found> run(size_t want) {
    std::vector<Found> found;
    const size_t n = all_.size();
    for (size_t k = 0; k <= std::min(n, kMaxRepairChanges); ++k) {
      for (uint64_t mask = 0; mask < (uint64_t{1} << n); ++mask) {
        if (static_cast<size_t>(__builtin_popcountll(mask)) != k) continue;
        std::set<Change> set;
        for (size_t j = 0; j < n; ++j)
          if (mask & (uint64_t{1} << j)) set.insert(all_[j]);
        bool bigger = std::any_of(found.begin(), found.end(), [&](const Found& f) {
          return std::includes(set.begin(), set.end(), f.changes.begin(), f.changes.end());
        });
        if (bigger) continue;
        if (std::optional<Found> f = valid(set)) found.push_back(*f);
      }
      // Stops only between sizes, so sets of equal size can still be ranked by price. The result
      // may exceed want: two sets of size 1 and four of size 2 give six for want = 3.
      if (found.size() >= want) break;
    }
    return found;
  }

 private:
  std::optional<Found> valid(const std::set<Change>& set) {
    std::vector<BuildAction> kept;
    std::vector<int16_t> adds, removed;
    for (const BuildAction& a : room_.steps()) {
      // All steps of kinds e, i, s and P on the record go together, but an 'A' stays: dropping the
      // typed price of NAV keeps its selection.
      bool dropped = std::strchr("eisP", a.kind) &&
                     set.count({'!', find_action_record(b_, a, b_.stylecnt, b_.optcnt)});
      if (!dropped) kept.push_back(a);
    }
    for (const Change& c : set) {
      if (c.first == '-') removed.push_back(c.second);
      if (c.first == '+') adds.push_back(c.second);
    }
    // Every order of the removals, and for each every order of the additions.
    std::vector<int16_t> order = removed;
    // next_permutation returns false after the last order, so it must start from the sorted one to
    // visit them all. An empty list still gets one pass.
    std::sort(order.begin(), order.end());
    do {
      if (std::optional<Found> f = valid_with(set, kept, order, adds, removed)) return f;
    } while (std::next_permutation(order.begin(), order.end()));
    return std::nullopt;
  }

  std::optional<Found> valid_with(const std::set<Change>& set, const std::vector<BuildAction>& kept,
                                  const std::vector<int16_t>& removals, std::vector<int16_t> adds,
                                  const std::vector<int16_t>& removed) {
    std::vector<BuildAction> head;
    for (int16_t x : removals) head.push_back(step_on(b_, 'D', x));
    std::sort(adds.begin(), adds.end());
    do {
      std::vector<BuildAction> more = head;
      for (int16_t x : adds) more.push_back(step_on(b_, 'A', x));
      std::vector<bool> took;
      room_.instead(kept, more, &took);
      // A false entry rejects this order only: continue in a do-while goes to the condition, which
      // moves on to the next permutation.
      if (!std::all_of(took.begin(), took.end(), [](bool t) { return t; })) continue;
      // The steps so far may already have brought the target in; only if not is it selected as a
      // last step, and a refusal rejects the order.
      if (!obtained(room_.current().options[target_].stat) && !room_.then(step_on(b_, 'A', target_))) continue;
      const bigbuf& now = room_.current();
      bool holds = obtained(now.options[target_].stat);
      // Later steps can undo earlier ones, so each addition, and each selection not meant to be
      // removed, must still be 'S' or 'D' at the end.
      for (int16_t x : adds) holds = holds && chosen(now.options[x].stat);
      for (int16_t x : selected_)
        if (std::find(removed.begin(), removed.end(), x) == removed.end()) holds = holds && chosen(now.options[x].stat);
      if (!holds) continue;
      BuildTotals before = totals_of(b_), after = totals_of(now);
      return Found{set, after, after.invoice - before.invoice, after.list - before.list};
    } while (std::next_permutation(adds.begin(), adds.end()));
    return std::nullopt;
  }

  WhatIfBuilds& room_;
  const bigbuf& b_;
  int16_t target_;
  std::vector<Change> all_;
  std::vector<int16_t> selected_;
};

// Puts a Repair in the form the exhaustive search uses. With selects_record set, the last entry of
// add is the target, which that search doesn't count: add = {4, 9} gives only '+' on 4.
std::set<Change> changes_of(const Repair& r) {
  std::set<Change> s;
  for (int16_t x : r.remove) s.insert({'-', x});
  for (int16_t x : r.unforce) s.insert({'!', x});
  for (size_t k = 0; k < r.add.size(); ++k)
    if (!(r.selects_record && k + 1 == r.add.size())) s.insert({'+', r.add[k]});
  return s;
}

// Fewer changes rank first, then the smaller list change, then the smaller invoice change. Signs
// are ignored, so a drop of 300 ranks after a rise of 200. Widening first keeps abs defined for
// the lowest 32-bit value.
auto order_key(size_t changes, int32_t list_change, int32_t invoice_change) {
  return std::make_tuple(changes, std::abs(int64_t{list_change}), std::abs(int64_t{invoice_change}));
}

// A starting build: the style and the dealer's steps, by code.
struct StartingBuild {
  const char* name;
  int16_t style;
  std::vector<std::pair<char, const char*>> steps;
};

const std::vector<StartingBuild> kBuilds = {
    {"CoupeEmpty", 0, {}},
    {"WagonEmpty", 1, {}},
    {"SportChosen", 0, {{'A', "SPORT"}}},
    {"TintAndSoundChosen", 0, {{'A', "TINT1"}, {'A', "SOUND"}, {'A', "ECO"}}},
    {"HitchOnEconomy", 0, {{'A', "ECO"}, {'A', "HITCH"}, {'A', "TOUR"}}},
    {"ForcedExclusion", 0, {{'e', "TINT2"}, {'A', "SPORT"}}},
    {"ForcedSelectionAndTypedPrice", 1, {{'s', "BRAKE"}, {'P', "NAV"}, {'A', "NAV"}, {'A', "FOG"}}},
    {"RoofWithTint", 0, {{'A', "TINT2"}, {'A', "ROOF"}, {'A', "WHEEL"}}},
    // TOUR includes ALLOY and selects FOG: a chosen FOG has to go first.
    {"PackageTakesOverASelection", 0, {{'A', "FOG"}, {'A', "SPORT"}}},
    // Taking back TINT2 drops ROOF, which needs a tint: ROOF goes first.
    {"TwoToTakeBack", 0, {{'A', "TINT2"}, {'A', "ROOF"}, {'A', "SOUND"}}},
};

void PrintTo(const StartingBuild& b, std::ostream* os) { *os << b.name; }

class RepairsExhaustive : public ProgramTest, public testing::WithParamInterface<StartingBuild> {};

TEST_P(RepairsExhaustive, AreExactlyTheMinimalOnesBestFirst) {
  ASSERT_TRUE(load_style_file(std::string(PRICEDESK_FIXTURES) + "/rules/repairs.sty"));
  keep_as_loaded();
  auto loaded = std::make_unique<bigbuf>(*book.base);
  std::vector<BuildAction> steps;
  for (auto [kind, code] : GetParam().steps) {
    int16_t xr = record_index(code);
    ASSERT_GE(xr, 0) << code;
    steps.push_back(step_on(*loaded, kind, xr, kind == 'P' ? "650" : ""));
  }
  WhatIfBuilds room(screen_engine(), GetParam().style, steps);
  for (int16_t target = loaded->stylecnt; target < loaded->optcnt; ++target) {
    SCOPED_TRACE(loaded->options[target].id);
    RepairAnswer got = find_repairs(room, target);
    std::vector<Found> all;
    // A target the build already has is not searched for, so the list stays empty and find_repairs
    // must offer nothing for it.
    if (!obtained(room.build().options[target].stat)) all = Exhaustive(room, target).run(3);
    std::stable_sort(all.begin(), all.end(), [](const Found& a, const Found& b) {
      return order_key(a.changes.size(), a.list_change, a.invoice_change) <
             order_key(b.changes.size(), b.list_change, b.invoice_change);
    });
    EXPECT_TRUE(got.searched_all);
    ASSERT_EQ(got.repairs.size(), std::min<size_t>(all.size(), 3));
    if (all.empty()) {
      EXPECT_TRUE(got.verdict == Orderable::no_repair || got.verdict == Orderable::not_here ||
                  got.verdict == Orderable::already);
      continue;
    }
    for (size_t k = 0; k < got.repairs.size(); ++k) {
      const Repair& r = got.repairs[k];
      std::set<Change> mine = changes_of(r);
      // Repairs with equal keys may come in either order, so place k is compared by key alone and
      // the exact set is then looked for anywhere in the list.
      EXPECT_EQ(order_key(mine.size(), r.list_change, r.invoice_change),
                order_key(all[k].changes.size(), all[k].list_change, all[k].invoice_change))
          << "repair " << k << ": " << repair_words(r, *loaded);
      auto same = std::find_if(all.begin(), all.end(), [&](const Found& f) { return f.changes == mine; });
      ASSERT_NE(same, all.end()) << "not minimal or not a repair: " << repair_words(r, *loaded);
      EXPECT_EQ(r.after.invoice, same->after.invoice);
      EXPECT_EQ(r.after.list, same->after.list);
      // Made as the dealer's own steps from the model as loaded, the
      // repair gives the record and the same totals.
      std::vector<bool> took;
      const bigbuf& made = room.instead(repaired_steps(room.steps(), r, *loaded), {}, &took);
      EXPECT_TRUE(obtained(made.options[target].stat));
      EXPECT_EQ(totals_of(made).list, r.after.list);
    }
  }
}

// The name becomes the test's suffix, so names in kBuilds must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Builds, RepairsExhaustive, testing::ValuesIn(kBuilds),
                         [](const testing::TestParamInfo<StartingBuild>& info) { return info.param.name; });

}  // namespace
}  // namespace pricedesk::test
