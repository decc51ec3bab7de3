// quote: prices one vehicle the way the style list and the options screen
// do, without the screen, and prints the price summary on standard output.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/modelload.h"
#include "catalogue/state.h"
#include "lib/catalogue_run.h"
#include "lib/commands.h"
#include "lib/quote_engine.h"
#include "lib/quote_session.h"
#include "lib/session.h"
#include "lib/vehicle_json.h"
#include "output/printout.h"
#include "pricebook/builders.h"
#include "pricebook/pricebook.h"
#include "quotes/lookup.h"
#include "quotes/replay.h"
#include "selection/optionprices.h"
#include "selection/optionrules.h"
#include "selection/state.h"
#include "selection/stylelist.h"
#include "shell/state.h"

namespace pricedesk::tools {

Problem parse_request(const Args& args, QuoteRequest& q) {
  bool dir_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--show-all") {
      q.show_all = true;
    } else if (a == "--list-only") {
      q.list_only = true;
    } else if (a == "--json") {
      q.json = true;
    } else if (a == "--reasons") {
      q.reasons = true;
    } else if (a == "--make-file" || a == "--form") {
      if (!value(v)) return a + " needs a number";
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      if (*end != 0 || v.empty()) return a + " needs a number";
      (a == "--form" ? q.form : q.make_file) = static_cast<int>(n);
    } else if (a == "--make" || a == "--model" || a == "--style" || a == "--select") {
      if (!value(v)) return a + " needs a value";
      if (a == "--make") q.make = v;
      if (a == "--model") q.model = v;
      if (a == "--style") q.style = v;
      if (a == "--select") q.selects.push_back(v);
    } else if ((!a.empty() && a[0] == '-') || dir_given) {
      return argument_not_taken(a);
    } else {
      q.dir = a;
      dir_given = true;
    }
  }
  if (q.make_file < 1) return "--make-file N (from 1) is required";
  if (q.make.empty() || q.model.empty() || q.style.empty())
    return "--make, --model and --style are required";
  if (q.form < 1 || q.form > 3) return "--form must be 1, 2 or 3";
  return std::nullopt;
}

// The record carrying code, among records [from, to), or -1.
int find_code(const std::string& code, int from, int to) {
  char id[8];
  bldid(code.c_str(), id);
  for (int i = from; i < to && i < kMaxRecords; ++i)
    if (std::strncmp(book.base->options[i].id, id, 7) == 0) return i;
  return -1;
}

// The requirement failure among notices, the last one; nullopt when there
// was none.
static std::optional<TakenNotice> requirement_failure(const std::vector<TakenNotice>& notices) {
  for (auto n = notices.rbegin(); n != notices.rend(); ++n)
    if (n->kind == NoticeKind::RequirementFailed) return *n;
  return std::nullopt;
}

static Refusal requirement_refusal(const std::optional<TakenNotice>& failure) {
  if (!failure) return {"its requirements are not met", "", 0};
  Refusal r{"requirement: " + failure->text, "", failure->required_class};
  if (failure->required >= 0) {
    r.required = trimmed(failure->required_code.c_str());
    r.reason += " (" + r.required + ")";
  }
  return r;
}

std::optional<Refusal> select_option(int xr) {
  option& rec = book.base->options[xr];
  char before = rec.stat;
  book.base->seloptxr = static_cast<int16_t>(xr);
  take_notices();
  optsel('A', static_cast<int16_t>(xr));
  bool refused = rec.stat == before;
  std::optional<TakenNotice> failure = requirement_failure(take_notices());
  priceopt();
  if (refused) {
    if (is_selectable(before)) return requirement_refusal(failure);
    return Refusal{std::string(status_meaning(before)) + " (status '" + before + "')", "", 0};
  }
  if (rec.stat != status::kSelected && rec.stat != status::kDestination)
    return Refusal{std::string("the recomputation dropped it again (status '") + rec.stat + "')", "", 0};
  return std::nullopt;
}

int run_quote(const Args& args, FILE* out, FILE* err) {
  QuoteRequest q;
  if (Problem bad = parse_request(args, q)) return usage_error(err, "quote", *bad);
  return with_priced(q, err, "quote", [&](const QuoteOutcome& o) {
    if (q.json) {
      write_json_line(quote_document(q, o), out);
      return;
    }
    report_outcome(o, err, "quote");
    if (o.priced()) print_summary(out, static_cast<int16_t>(q.form), q.show_all);
  });
}

}  // namespace pricedesk::tools
