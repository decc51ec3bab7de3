// quote: prices one vehicle the way the style list and the options screen
// do, without the screen, and prints the price summary on standard output.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/buildsteps.h"
#include "engine/catalogue.h"
#include "engine/lookup.h"
#include "engine/modelload.h"
#include "engine/optionprices.h"
#include "engine/optionrules.h"
#include "engine/summary.h"
#include "lib/catalogue_run.h"
#include "lib/commands.h"
#include "lib/quote_engine.h"
#include "lib/quote_session.h"
#include "lib/session.h"
#include "lib/vehicle_json.h"
#include "pricebook/builders.h"
#include "pricebook/pricebook.h"
#include "quotes/replay.h"
#include "shell/state.h"

namespace pricedesk::tools {

// Returns the first problem found, or nullopt once q is filled. Required values and ranges are
// checked only after the loop, so arguments may come in any order. A repeated option overwrites
// its earlier value, except --select, which adds to the list in the order given.
Problem parse_request(const Args& args, QuoteRequest& q) {
  bool dir_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on to the value, so the loop does not read it again as an option. The value is taken
    // even when it starts with '-': "--make --json" sets the make to "--json".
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
      // strtol stops at the first character it cannot use, so "2x" leaves end at 'x' and is
      // refused. Empty text leaves end at the terminator, hence the separate test.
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

// Works on the build as it stands, so callers choose the style first, and choose it again to undo
// a selection. Returns nullopt when the step was done.
std::optional<Refusal> select_option(PricingEngine& engine, int xr) {
  take_notices();
  BuildAction select;
  select.kind = 'A';
  StepOutcome o = engine.take(static_cast<int16_t>(xr), select);
  // The rules' notices are in the outcome; the session's report has no
  // place for them.
  take_notices();
  if (o.done()) return std::nullopt;
  // Record 0 is a valid index, so only a negative number means that no required record is named.
  return Refusal{refusal_reason(o), o.required >= 0 ? o.required_code : "", o.required_class};
}

int run_quote(const Args& args, FILE* out, FILE* err) {
  QuoteRequest q;
  if (Problem bad = parse_request(args, q)) return usage_error(err, "quote", *bad);
  return with_priced(q, err, "quote", [&](const QuoteOutcome& o, PricingEngine& engine) {
    if (q.json) {
      write_json_line(quote_document(engine, q, o), out);
      return;
    }
    // The report goes to err, which leaves out with nothing but the price summary.
    report_outcome(o, err, "quote");
    if (o.priced()) engine.write_printout(out, static_cast<int16_t>(q.form), q.show_all);
  });
}

}  // namespace pricedesk::tools
