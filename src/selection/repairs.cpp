#include "selection/repairs.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <optional>
#include <tuple>

#include "selection/explain.h"

namespace pricedesk {

namespace {

bool obtained(char stat) { return is_present(stat) || stat == status::kDestination; }
bool brings_in(char type) { return type == 'i' || type == 's' || type == 'o'; }

// Records a dealer may ever select: what the data lists as an option, a
// package-only option or a destination charge.
bool may_be_selected(const option& rec) {
  char s = rec.orgstat;
  return s == status::kOptional || s == status::kOptionalWith || s == status::kPackageOnly ||
         s == status::kDestinationFree;
}

// One change to the dealer's steps.
struct Change {
  enum Kind : char { add = '+', remove = '-', unforce = '!' } kind;
  int16_t record;
};

// The search for one record: the changes that can matter to it, and every
// set of them, smallest first.
class RepairSearch {
 public:
  RepairSearch(WhatIfBuilds& room, int16_t target) : room_(room), b_(room.build()), target_(target) {
    const int16_t first = b_.stylecnt, cnt = records_in_use(b_);
    brought_by_.resize(static_cast<size_t>(cnt));
    needed_by_.resize(static_cast<size_t>(cnt));
    for (int16_t q = first; q < cnt; ++q)
      for (const iedata& r : relations(b_, q))
        if (r.ref >= cnt) continue;
        else if (brings_in(r.type)) brought_by_[r.ref].push_back(q);
        else if (is_requirement(r.type)) needed_by_[r.ref].push_back(q);
    for (int16_t i = first; i < cnt; ++i) {
      const option& rec = b_.options[i];
      bool by_dealer = is_chosen(rec.stat) && !(rec.stat == status::kDestination && rec.orgstat == status::kDestination);
      if (by_dealer) selected_.push_back(i);
    }
    before_ = totals_of(b_);
  }

  RepairAnswer run(size_t want) {
    RepairAnswer answer;
    answer.record = target_;
    const int16_t cnt = records_in_use(b_);
    if (target_ < b_.stylecnt || target_ >= cnt) {
      answer.verdict = Orderable::not_here;
      return answer;
    }
    const option& t = b_.options[target_];
    if (obtained(t.stat)) {
      answer.verdict = Orderable::already;
      return answer;
    }
    if (t.stat == status::kUnavailable || !may_be_selected(t)) {
      answer.verdict = Orderable::not_here;
      return answer;
    }
    gather_pool();
    answer.searched_all = search(want, answer.repairs);
    if (answer.repairs.empty())
      answer.verdict = Orderable::no_repair;
    else
      answer.verdict = answer.repairs.front().changes() == 0 ? Orderable::now : Orderable::with_repair;
    return answer;
  }

 private:
  // What can bear on the record: the options that bring it in or that it
  // requires (and theirs, in turn), and the dealer's steps that exclude,
  // force or drop any of them.
  void gather_pool() {
    const int16_t cnt = records_in_use(b_);
    std::vector<bool> near(static_cast<size_t>(cnt), false);
    std::vector<int16_t> queue{target_};
    near[static_cast<size_t>(target_)] = true;
    auto reach = [&](int16_t x) {
      if (x < b_.stylecnt || x >= cnt || near[static_cast<size_t>(x)]) return;
      near[static_cast<size_t>(x)] = true;
      queue.push_back(x);
    };
    for (size_t k = 0; k < queue.size(); ++k) {
      int16_t x = queue[k];
      for (const iedata& r : relations(b_, x))
        if (is_requirement(r.type)) reach(r.ref);
      for (int16_t q : brought_by_[static_cast<size_t>(x)]) reach(q);
    }
    // What excludes the near records, or is excluded by them, and whatever
    // brings those in: the dealer may have to take them back.
    std::vector<bool> touching = near;
    for (int16_t i = b_.stylecnt; i < cnt; ++i)
      for (const iedata& r : relations(b_, i)) {
        if (r.ref >= cnt) continue;
        bool into_near = near[r.ref], from_near = near[static_cast<size_t>(i)];
        if (r.type == 'e' && (into_near || from_near)) touching[static_cast<size_t>(i)] = touching[r.ref] = true;
        // A selection that a near record includes or selects is no longer
        // the dealer's own: it has to be taken back first.
        if ((r.type == 'i' || r.type == 's') && from_near) touching[r.ref] = true;
      }
    // A selection that needs a record the near ones exclude would be dropped.
    std::vector<bool> excluded_by_near(static_cast<size_t>(cnt), false);
    for (int16_t i = b_.stylecnt; i < cnt; ++i)
      if (near[static_cast<size_t>(i)])
        for (const iedata& r : relations(b_, i))
          if (r.type == 'e' && r.ref < cnt) excluded_by_near[r.ref] = true;
    for (int16_t i = b_.stylecnt; i < cnt; ++i)
      for (const iedata& r : relations(b_, i))
        if (is_requirement(r.type) && r.ref < cnt && excluded_by_near[r.ref]) touching[static_cast<size_t>(i)] = true;
    // And whatever brings those in, or needs them: taking one back may
    // drop those that need it.
    std::vector<int16_t> up;
    for (int16_t i = 0; i < cnt; ++i)
      if (touching[static_cast<size_t>(i)]) up.push_back(i);
    auto touch = [&](int16_t q) {
      if (touching[static_cast<size_t>(q)]) return;
      touching[static_cast<size_t>(q)] = true;
      up.push_back(q);
    };
    for (size_t k = 0; k < up.size(); ++k) {
      for (int16_t q : brought_by_[static_cast<size_t>(up[k])]) touch(q);
      for (int16_t q : needed_by_[static_cast<size_t>(up[k])]) touch(q);
    }
    for (int16_t i = b_.stylecnt; i < cnt; ++i) {
      const option& rec = b_.options[i];
      if (i != target_ && near[static_cast<size_t>(i)] && !is_chosen(rec.stat) && addable(rec))
        pool_.push_back({Change::add, i});
      if (!touching[static_cast<size_t>(i)]) continue;
      if (std::find(selected_.begin(), selected_.end(), i) != selected_.end()) pool_.push_back({Change::remove, i});
      if (is_by_hand(rec.refline) && has_force_step(i)) pool_.push_back({Change::unforce, i});
    }
  }

  static bool addable(const option& rec) {
    return rec.stat != status::kUnavailable && may_be_selected(rec);
  }

  // A typed price counts with the forced statuses: it too leaves the
  // record set by hand, out of the recomputation's reach, and dropping it
  // is one of the repairs.
  bool has_force_step(int16_t xr) const {
    for (const BuildAction& a : room_.steps())
      if (sets_by_hand(a.kind) && find_action_record(b_, a, b_.stylecnt, records_in_use(b_)) == xr) return true;
    return false;
  }

  // Every set of changes by size; within a size all of them, so that the
  // best of that size are known.  False when a bound cut the search short.
  bool search(size_t want, std::vector<Repair>& found) {
    const size_t n = std::min(pool_.size(), size_t{64});
    bool complete = n == pool_.size();
    std::vector<uint64_t> repaired;
    // A package-only or excluded record comes back only through a selected
    // record's relation: some change must add one that brings it in, or
    // take back or unforce what keeps it out.  Sets without one are not
    // priced.
    const char now = b_.options[target_].stat;
    uint64_t unlocks = 0;
    const bool gated = now == status::kPackageOnly || now == status::kExcluded;
    if (gated)
      for (size_t j = 0; j < n; ++j) {
        const Change& c = pool_[j];
        const auto& bringers = brought_by_[static_cast<size_t>(target_)];
        bool brings = c.kind == Change::add && std::find(bringers.begin(), bringers.end(), c.record) != bringers.end();
        bool frees = c.kind == Change::unforce || (now == status::kExcluded && c.kind == Change::remove);
        if (brings || frees) unlocks |= uint64_t{1} << j;
      }
    for (size_t k = 0; k <= std::min(n, kMaxRepairChanges); ++k) {
      std::vector<size_t> pick(k);
      for (size_t j = 0; j < k; ++j) pick[j] = j;
      for (;;) {
        uint64_t mask = 0;
        for (size_t j : pick) mask |= uint64_t{1} << j;
        bool contains_one = std::any_of(repaired.begin(), repaired.end(), [&](uint64_t r) { return (mask & r) == r; });
        if (!contains_one && (!gated || (mask & unlocks) != 0) && consistent(pick)) {
          if (room_.builds() - first_build_ > kMaxRepairBuilds) return false;
          if (std::optional<Repair> r = evaluate(pick)) {
            found.push_back(*r);
            repaired.push_back(mask);
          }
        }
        if (!next_combination(pick, n)) break;
      }
      if (found.size() >= want) break;
    }
    if (n > kMaxRepairChanges && found.empty()) complete = false;
    std::stable_sort(found.begin(), found.end(), [&](const Repair& a, const Repair& b) {
      return std::make_tuple(a.changes(), std::abs(int64_t{a.list_change}), std::abs(int64_t{a.invoice_change})) <
             std::make_tuple(b.changes(), std::abs(int64_t{b.list_change}), std::abs(int64_t{b.invoice_change}));
    });
    if (found.size() > want) found.resize(want);
    return complete;
  }

  static bool next_combination(std::vector<size_t>& pick, size_t n) {
    size_t k = pick.size();
    for (size_t j = k; j-- > 0;) {
      if (pick[j] < n - k + j) {
        ++pick[j];
        for (size_t m = j + 1; m < k; ++m) pick[m] = pick[m - 1] + 1;
        return true;
      }
    }
    return false;
  }

  // Two additions of which one excludes the other can never both stand.
  bool consistent(const std::vector<size_t>& pick) const {
    for (size_t a : pick)
      for (size_t c : pick) {
        if (pool_[a].kind != Change::add || pool_[c].kind != Change::add || a == c) continue;
        for (const iedata& r : relations(b_, pool_[a].record))
          if (r.type == 'e' && r.ref == pool_[c].record) return false;
      }
    return true;
  }

  BuildAction step(char kind, int16_t xr) const { return make_action(b_, kind, xr); }

  // The additions in an order the requirements allow: a record another one
  // requires, or one that opens another, before it.
  std::vector<int16_t> ordered(std::vector<int16_t> adds) const {
    auto must_precede = [&](int16_t first, int16_t later) {
      for (const iedata& r : relations(b_, later))
        if (is_requirement(r.type) && r.ref == first) return true;
      for (const iedata& r : relations(b_, first))
        if (brings_in(r.type) && r.ref == later) return true;
      return false;
    };
    std::vector<int16_t> out;
    while (!adds.empty()) {
      auto free = std::find_if(adds.begin(), adds.end(), [&](int16_t x) {
        return std::none_of(adds.begin(), adds.end(), [&](int16_t y) { return y != x && must_precede(y, x); });
      });
      if (free == adds.end()) free = adds.begin();
      out.push_back(*free);
      adds.erase(free);
    }
    return out;
  }

  // The build with the changes made, the additions in `order`; whether
  // every step took.
  bool try_order(const std::vector<BuildAction>& kept, const std::vector<BuildAction>& head,
                 const std::vector<int16_t>& order, bool replace) {
    std::vector<BuildAction> more = head;
    for (int16_t x : order) more.push_back(step('A', x));
    std::vector<bool> took;
    if (replace)
      room_.instead(kept, more, &took);
    else
      room_.after(more, &took);
    return std::all_of(took.begin(), took.end(), [](bool t) { return t; });
  }

  std::optional<Repair> evaluate(const std::vector<size_t>& pick) {
    Repair r;
    std::vector<int16_t> adds;
    for (size_t j : pick) {
      const Change& c = pool_[j];
      (c.kind == Change::add ? adds : c.kind == Change::remove ? r.remove : r.unforce).push_back(c.record);
    }
    std::vector<BuildAction> kept;
    for (const BuildAction& a : room_.steps()) {
      int16_t xr = sets_by_hand(a.kind) ? find_action_record(b_, a, b_.stylecnt, records_in_use(b_)) : -1;
      if (xr < 0 || std::find(r.unforce.begin(), r.unforce.end(), xr) == r.unforce.end()) kept.push_back(a);
    }
    // What needs another is taken back before it, or the rules drop it
    // first and its Del finds nothing to take back.
    r.remove = ordered(r.remove);
    std::reverse(r.remove.begin(), r.remove.end());
    std::vector<BuildAction> head;
    for (int16_t x : r.remove) head.push_back(step('D', x));
    const bool replace = !r.unforce.empty();
    r.add = ordered(adds);
    if (!try_order(kept, head, r.add, replace) && !(r.add.size() > 1 && any_order(kept, head, r.add, replace)))
      return std::nullopt;
    if (!obtained(room_.current().options[target_].stat)) {
      if (!room_.then(step('A', target_))) return std::nullopt;
      r.add.push_back(target_);
      r.selects_record = true;
    }
    const bigbuf& now = room_.current();
    if (!obtained(now.options[target_].stat)) return std::nullopt;
    for (int16_t x : r.add)
      if (!is_chosen(now.options[x].stat) && x != target_) return std::nullopt;
    for (int16_t x : selected_)
      if (std::find(r.remove.begin(), r.remove.end(), x) == r.remove.end() && !is_chosen(now.options[x].stat))
        return std::nullopt;
    r.after = totals_of(now);
    r.invoice_change = r.after.invoice - before_.invoice;
    r.list_change = r.after.list - before_.list;
    return r;
  }

  // Another order of the additions, found by trying each in turn.
  bool any_order(const std::vector<BuildAction>& kept, const std::vector<BuildAction>& head,
                 std::vector<int16_t>& adds, bool replace) {
    std::vector<int16_t> left = adds, done;
    while (!left.empty()) {
      auto next = std::find_if(left.begin(), left.end(), [&](int16_t x) {
        std::vector<int16_t> trial = done;
        trial.push_back(x);
        return try_order(kept, head, trial, replace);
      });
      if (next == left.end()) return false;
      done.push_back(*next);
      left.erase(next);
    }
    adds = done;
    return try_order(kept, head, adds, replace);
  }

  WhatIfBuilds& room_;
  const bigbuf& b_;
  int16_t target_;
  std::vector<std::vector<int16_t>> brought_by_, needed_by_;
  std::vector<int16_t> selected_;
  std::vector<Change> pool_;
  BuildTotals before_;
  long first_build_ = room_.builds();
};

}  // namespace

size_t Repair::changes() const {
  size_t n = remove.size() + unforce.size() + add.size();
  return selects_record && n > 0 ? n - 1 : n;
}

RepairAnswer find_repairs(WhatIfBuilds& room, int16_t target, size_t want) {
  return RepairSearch(room, target).run(want);
}

bool can_be_had(WhatIfBuilds& room, int16_t target) {
  Orderable v = find_repairs(room, target, 1).verdict;
  return v == Orderable::already || v == Orderable::now || v == Orderable::with_repair;
}

std::vector<int16_t> styles_offering(const PricingEngine& engine, int16_t target) {
  std::vector<int16_t> styles;
  for (int16_t s = 0; s < engine.as_loaded().stylecnt; ++s) {
    WhatIfBuilds room(engine, s, {});
    if (can_be_had(room, target)) styles.push_back(s);
  }
  return styles;
}

std::vector<BuildAction> repaired_steps(const std::vector<BuildAction>& steps, const Repair& r, const bigbuf& b) {
  std::vector<BuildAction> out;
  const int16_t first = b.stylecnt, cnt = records_in_use(b);
  for (const BuildAction& a : steps) {
    int16_t xr = sets_by_hand(a.kind) ? find_action_record(b, a, first, cnt) : -1;
    if (xr < 0 || std::find(r.unforce.begin(), r.unforce.end(), xr) == r.unforce.end()) out.push_back(a);
  }
  for (int16_t x : r.remove) out.push_back(make_action(b, 'D', x));
  for (int16_t x : r.add) out.push_back(make_action(b, 'A', x));
  return out;
}

std::string repair_words(const Repair& r, const bigbuf& b) {
  auto list = [&](const std::vector<int16_t>& xs, const char* sep) {
    std::string s;
    for (int16_t x : xs) s += (s.empty() ? "" : sep) + record_code(b.options[x]);
    return s;
  };
  std::string words;
  if (!r.unforce.empty()) words += "drop your change by hand to " + list(r.unforce, ", ");
  if (!r.remove.empty()) words += (words.empty() ? "" : "; ") + std::string("remove ") + list(r.remove, ", ");
  if (!r.add.empty()) words += (words.empty() ? "" : "; ") + std::string("select ") + list(r.add, ", then ");
  return words.empty() ? "nothing to change" : words;
}

}  // namespace pricedesk
