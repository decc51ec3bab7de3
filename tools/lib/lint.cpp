// lint: what a dealer can never order, and why, worked out with the
// program's own rules: every style is chosen as on the style list and every
// option looked for by the repair search that explain uses, so that "never
// ordered" here is "no repair in any style" there.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/buildsteps.h"
#include "engine/catalogue.h"
#include "engine/optionrules.h"
#include "lib/catalogue_run.h"
#include "lib/commands.h"
#include "lib/quote_engine.h"
#include "lib/quote_session.h"
#include "lib/session.h"
#include "lib/vehicle_json.h"
#include "pricebook/pricebook.h"
#include "selection/repairs.h"
#include "shell/state.h"

namespace pricedesk::tools {

namespace {

struct Finding {
  std::string where;  // file:line of the record the finding is about
  std::string text;
  std::vector<std::string> chain;  // the rules that lead to it, one a line
};

// Records no dealer orders by design: captions, hidden and print-hidden lines.
bool never_ordered_by_design(char stat) {
  return stat == status::kCaption || stat == status::kHidden || stat == status::kNote;
}
bool brings_in(char kind) { return kind == 'i' || kind == 's' || kind == 'o'; }
// Relations that put their target on the vehicle.
bool includes_or_selects(char kind) { return kind == 'i' || kind == 's'; }

std::string code_of(const option& rec) {
  std::string code = json_text(rec.id, sizeof rec.id - 1);
  return code.empty() ? "#" + std::to_string(rec.ref) : code;
}

// One model under study: its loaded price book and where its records stand.
class ModelLint {
 public:
  ModelLint(PricingEngine& engine, std::string file)
      : engine_(engine), loaded_(engine.as_loaded()), file_(std::move(file)) {
    for (int i = 0; i < records_in_use(loaded_); ++i)
      where_.push_back(where_in(file_, engine.book().recordpos[i]));
  }

  void run(std::vector<Finding>& findings) {
    std::vector<std::vector<std::string>> why_not(static_cast<size_t>(records_in_use(loaded_)));
    std::vector<bool> obtainable(why_not.size(), false);
    for (int s = 0; s < loaded_.stylecnt; ++s) {
      study_style(s, obtainable, why_not);
      for (int i = loaded_.stylecnt; i < records_in_use(loaded_); ++i)
        if (brings_any(i)) check_package(s, i, findings);
    }
    for (int i = loaded_.stylecnt; i < records_in_use(loaded_); ++i) {
      const option& rec = loaded_.options[i];
      if (obtainable[static_cast<size_t>(i)] || never_ordered_by_design(rec.orgstat)) continue;
      findings.push_back({where_[static_cast<size_t>(i)],
                          "option " + code_of(rec) + " can never be ordered", why_not[static_cast<size_t>(i)]});
    }
    static_checks(findings);
    check_classes(findings);
  }

 private:
  // The working price book with style s chosen.
  void choose(int s) { engine_.choose_style(static_cast<int16_t>(s)); }
  bool present(int i) const { return is_present(engine_.build().options[i].stat); }
  void mark_present(std::vector<bool>& obtainable) const {
    for (int i = loaded_.stylecnt; i < records_in_use(loaded_); ++i)
      if (present(i) || engine_.build().options[i].stat == status::kDestination) obtainable[static_cast<size_t>(i)] = true;
  }

  void study_style(int s, std::vector<bool>& obtainable, std::vector<std::vector<std::string>>& why_not) {
    const std::string style = code_of(loaded_.options[s]);
    choose(s);
    mark_present(obtainable);
    for (int i = loaded_.stylecnt; i < records_in_use(loaded_); ++i) {
      if (obtainable[static_cast<size_t>(i)] || never_ordered_by_design(loaded_.options[i].orgstat)) continue;
      if (orderable_in(s, i)) {
        obtainable[static_cast<size_t>(i)] = true;
        continue;
      }
      choose(s);
      std::optional<Refusal> refused = select_option(engine_, i);
      std::string said = refused ? refused->reason : "no change to the selections gives it";
      why_not[static_cast<size_t>(i)].push_back("style " + style + ": " + without_status_named_again(said, s, i) +
                                                rule_behind(s, i));
      choose(s);
      select_option(engine_, i);
      for (int helper : helpers(i)) explain_after(s, helper, i, why_not[static_cast<size_t>(i)]);
    }
  }

  // Why record i is still refused once the record that would let it in
  // has been selected.
  void explain_after(int s, int helper, int i, std::vector<std::string>& chain) {
    choose(s);
    std::optional<Refusal> first = select_option(engine_, helper);
    std::string prefix = "  after " + code_of(loaded_.options[helper]) + ": ";
    if (first) {
      chain.push_back(prefix + "it is not selected either: " + first->reason);
      return;
    }
    std::optional<Refusal> then = select_option(engine_, i);
    if (!then) return;
    const option& rec = engine_.build().options[i];
    int by = rec.refline - 1;
    std::string rule = by >= 0 && by < records_in_use(loaded_) && rec.stat != status::kOptional
                           ? " (" + code_of(loaded_.options[by]) + " relation " + std::string(1, rec.stat) + ")"
                           : "";
    chain.push_back(prefix + then->reason + rule);
  }

  // What the rules say would let record i in: the packages that bring it
  // in while it waits for one, the records its requirements name otherwise.
  std::vector<int> helpers(int i) const {
    std::vector<int> found;
    char stat = engine_.build().options[i].stat;
    if (stat == status::kPackageOnly || stat == status::kUnavailable) {
      for (int q = loaded_.stylecnt; q < records_in_use(loaded_); ++q)
        for (const iedata& r : relations(q))
          if (brings_in(r.type) && r.ref == i) found.push_back(q);
    } else if (stat == status::kOptional || stat == status::kOptionalWith) {
      for (const iedata& r : relations(i))
        if (is_requirement(r.type) && r.ref < records_in_use(loaded_)) found.push_back(r.ref);
    }
    return found;
  }

  // The repair search of explain, from the style's empty build: what it
  // cannot find, no dealer can order in this style.
  bool orderable_in(int s, int i) const {
    WhatIfBuilds room(engine_, static_cast<int16_t>(s), {});
    return can_be_had(room, static_cast<int16_t>(i));
  }

  // The refusal without its "(status 'X')" when the rule behind it is that
  // very status of the record's line, which rule_behind names.
  std::string without_status_named_again(const std::string& said, int s, int i) const {
    const std::string named = std::string(" (status '") + loaded_.options[i].orgstat + "')";
    const bool behind_is_line = rule_behind(s, i).ends_with("' of its line)");
    if (behind_is_line && said.ends_with(named)) return said.substr(0, said.size() - named.size());
    return said;
  }

  // Which rule gave record i the status that refused it in style s.
  std::string rule_behind(int s, int i) const {
    for (const iedata& r : table_entries(loaded_.ie, loaded_.options[s].iexr, loaded_.options[s].iecnt))
      if (r.ref == i && r.type != 'U')
        return " (the style's relation " + std::string(1, r.type) + ", " + where_[static_cast<size_t>(s)] + ")";
    char stat = loaded_.options[i].orgstat;
    if (stat == status::kPackageOnly) {
      std::string packages = packages_of(i);
      return packages.empty() ? " (no option includes, selects or opens it)"
                              : " (brought in only by " + packages + ")";
    }
    return std::string(" (status '") + stat + "' of its line)";
  }

  std::string packages_of(int target) const {
    std::string list;
    for (int i = loaded_.stylecnt; i < records_in_use(loaded_); ++i)
      for (const iedata& r : relations(i))
        if (brings_in(r.type) && r.ref == target) list += (list.empty() ? "" : ", ") + code_of(loaded_.options[i]);
    return list;
  }

  bool brings_any(int i) const {
    for (const iedata& r : relations(i))
      if (includes_or_selects(r.type)) return true;
    return false;
  }

  std::span<const iedata> relations(int i) const {
    return table_entries(loaded_.ie, loaded_.options[i].iexr, loaded_.options[i].iecnt);
  }

  const option* target(unsigned ref) const {
    return ref < static_cast<unsigned>(records_in_use(loaded_)) ? &loaded_.options[ref] : nullptr;
  }

  void static_checks(std::vector<Finding>& findings) const {
    for (int i = loaded_.stylecnt; i < records_in_use(loaded_); ++i) {
      const option& owner = loaded_.options[i];
      const std::string& where = where_[static_cast<size_t>(i)];
      for (const iedata& r : relations(i)) {
        const option* t = target(r.ref);
        if (!t) continue;
        std::string rel = code_of(owner) + " relation " + std::string(1, r.type) + " -> " + code_of(*t);
        if (is_requirement(r.type) && (t->orgstat == status::kCaption || t->orgstat == status::kHidden))
          findings.push_back({where, "requirement of " + code_of(owner) + " points at a " +
                                         (t->orgstat == status::kCaption ? "caption" : "hidden record"),
                              {rel, code_of(*t) + " has status '" + std::string(1, t->orgstat) + "'"}});
        if (!is_destination(r.type) && is_destination(t->orgstat))
          findings.push_back({where, "relation of " + code_of(owner) + " aimed at a destination charge",
                              {rel, code_of(*t) + " is a destination charge (status 'd')"}});
      }
    }
  }

  // One-of classes with no member: a class requirement none of whose
  // targets is an option, or whose options no style makes available, so
  // that it never asks for anything (or, with a caption, never lets the
  // owner in).
  void check_classes(std::vector<Finding>& findings) {
    for (int i = loaded_.stylecnt; i < records_in_use(loaded_); ++i)
      for (char letter : {'n', '1', '2'}) {
        std::vector<std::string> chain;
        std::vector<int> members;
        for (const iedata& r : relations(i)) {
          if (r.type != letter) continue;
          const option* t = target(r.ref);
          chain.push_back(code_of(loaded_.options[i]) + " relation " + std::string(1, letter) + " -> " +
                          (t ? code_of(*t) : "#" + std::to_string(r.ref + 1) + ", no record"));
          if (t && !never_ordered_by_design(t->orgstat)) members.push_back(r.ref);
        }
        if (chain.empty()) continue;
        std::string what = "one-of class '" + std::string(1, letter) + "' of " + code_of(loaded_.options[i]);
        if (members.empty()) {
          findings.push_back({where_[static_cast<size_t>(i)], what + " has no member", chain});
        } else if (unavailable_everywhere(members)) {
          chain.push_back("every member has status 'E' in every style");
          findings.push_back({where_[static_cast<size_t>(i)], what + " has no member in any style", chain});
        }
      }
  }

  bool unavailable_everywhere(const std::vector<int>& members) {
    for (int s = 0; s < loaded_.stylecnt; ++s) {
      choose(s);
      for (int m : members)
        if (engine_.build().options[m].stat != status::kUnavailable) return false;
    }
    return true;
  }

  // A package selected in style s that leaves some of its own contents
  // excluded.  Only selected records apply their relations, so what rules a
  // content out is the package itself (or the style's choice).
  void check_package(int s, int package, std::vector<Finding>& findings) {
    if (packages_reported_.count(package)) return;
    choose(s);
    if (select_option(engine_, package)) return;
    for (const iedata& r : relations(package)) {
      const option* t = target(r.ref);
      if (!t || !includes_or_selects(r.type) || engine_.build().options[r.ref].stat != status::kExcluded) continue;
      int by = engine_.build().options[r.ref].refline - 1;
      std::string excluder = by >= 0 && by < records_in_use(loaded_) ? code_of(loaded_.options[by]) : "?";
      findings.push_back({where_[static_cast<size_t>(package)],
                          "package " + code_of(loaded_.options[package]) + " holds options that exclude each other",
                          {"style " + code_of(loaded_.options[s]) + ": " + code_of(loaded_.options[package]) +
                               " relation " + std::string(1, r.type) + " -> " + code_of(*t),
                           excluder + " relation e -> " + code_of(*t) +
                               (by == package ? " as well" : " (" + excluder + " is selected)")}});
      packages_reported_.insert(package);
      return;
    }
  }

  PricingEngine& engine_;
  const bigbuf& loaded_;  // the model as loaded, which the builds start from
  std::string file_;
  std::vector<std::string> where_;
  std::set<int> packages_reported_;

 public:
  const std::vector<std::string>& where() const { return where_; }
};

// Price changes whose conditions can never all hold: checked with the
// same tries, pairwise.
class PriceChangeLint {
 public:
  explicit PriceChangeLint(PricingEngine& engine) : engine_(engine), loaded_(engine.as_loaded()) {}

  void run(const std::vector<std::string>& where, std::vector<Finding>& findings) {
    for (int owner = 0; owner < records_in_use(loaded_); ++owner)
      for (const pchange& p : table_entries(loaded_.pchg, loaded_.options[owner].prxr, loaded_.options[owner].prcnt)) {
        if (p.type != '&' && p.type != '|') continue;
        std::vector<int> conditions;
        for (uint8_t ref : {p.ref, p.ref1, p.ref2})
          if (ref != kNoRecord && ref < records_in_use(loaded_)) conditions.push_back(ref);
        if (conditions.empty() || holds(owner, p.type, conditions)) continue;
        std::string list;
        for (int c : conditions) list += (list.empty() ? "" : ", ") + code_of(loaded_.options[c]);
        findings.push_back({where[static_cast<size_t>(owner)],
                            "price change " + std::string(1, p.type) + " of " + code_of(loaded_.options[owner]) +
                                " can never apply",
                            {std::string(p.type == '&' ? "needs all of " : "needs one of ") + list +
                             " selected or included, which no style and no one or two selections give"}});
      }
  }

 private:
  // In some style (the owner's own, when the owner is a style), can the
  // conditions be present: one of them for '|', every pair together for '&'.
  bool holds(int owner, char type, const std::vector<int>& conditions) {
    for (int s = 0; s < loaded_.stylecnt; ++s) {
      if (owner < loaded_.stylecnt && s != owner) continue;
      bool all = true;
      for (size_t a = 0; a < conditions.size(); ++a) {
        if (type == '|' && together(s, conditions[a], conditions[a])) return true;
        for (size_t b = a; type == '&' && b < conditions.size(); ++b)
          all = all && together(s, conditions[a], conditions[b]);
      }
      if (type == '&' && all) return true;
    }
    return false;
  }

  bool together(int s, int a, int b) {
    for (int first : {a, b}) {
      int second = first == a ? b : a;
      engine_.choose_style(static_cast<int16_t>(s));
      if (!is_present(engine_.build().options[first].stat)) select_option(engine_, first);
      if (!is_present(engine_.build().options[second].stat)) select_option(engine_, second);
      if (is_present(engine_.build().options[a].stat) && is_present(engine_.build().options[b].stat)) return true;
    }
    return false;
  }

  PricingEngine& engine_;
  const bigbuf& loaded_;
};

void print_findings(const std::vector<Finding>& findings, FILE* out) {
  for (const Finding& f : findings) {
    std::fprintf(out, "%s: %s\n", f.where.c_str(), f.text.c_str());
    for (const std::string& step : f.chain) std::fprintf(out, "    %s\n", step.c_str());
  }
}

}  // namespace

int run_lint(const Args& args, FILE* out, FILE* err) {
  std::string dir = ".";
  bool dir_given = false;
  for (const std::string& a : args) {
    if ((!a.empty() && a[0] == '-') || dir_given) return usage_error(err, "lint", argument_not_taken(a));
    dir = a;
    dir_given = true;
  }
  if (Problem why = enter_data_dir(dir)) {
    std::fprintf(err, "pricedesk-data lint: %s\n", why->c_str());
    return 2;
  }
  start_headless();
  switches.debug = 0;
  switches.List = 0;
  std::vector<Finding> findings;
  QuoteEngine engine(1);
  Problem why = engine.open();
  bool opened = !why;
  if (opened) {
    engine.each_model([&](const ListedModel& m) {
      if (!m.loaded) return;
      PricingEngine& on = engine.engine();
      const std::string file = model_data_file(on.catalogue(), on.config(), on.catalogue().models[on.catalogue().modelxr]);
      ModelLint model(engine.engine(), file);
      model.run(findings);
      PriceChangeLint(engine.engine()).run(model.where(), findings);
    });
  }
  engine.close();
  stop_headless();
  if (!opened) {
    std::fprintf(err, "pricedesk-data lint: %s\n", why->c_str());
    return 2;
  }
  print_findings(findings, out);
  if (!findings.empty())
    std::fprintf(err, "%zu finding%s\n", findings.size(), findings.size() == 1 ? "" : "s");
  return findings.empty() ? 0 : 1;
}

}  // namespace pricedesk::tools
