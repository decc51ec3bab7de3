// quote: prices one vehicle the way the style list and the options screen
// do, without the screen, and prints the price summary on standard output.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/modelload.h"
#include "catalogue/state.h"
#include "lib/catalogue_run.h"
#include "lib/commands.h"
#include "lib/session.h"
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

namespace {

struct QuoteRequest {
  std::string dir = ".";
  int make_file = 0;  // from 1
  std::string make, model, style;
  std::vector<std::string> selects;
  int form = 1;
  bool show_all = false, list_only = false;
};

// What is wrong with the arguments, if anything.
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
    } else if (!a.empty() && a[0] == '-') {
      return "unknown option " + a;
    } else if (!dir_given) {
      q.dir = a;
      dir_given = true;
    } else {
      return "unexpected argument " + a;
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

// What the requirement failure said, with the code of the option it names;
// empty when there was none.
std::string requirement_reason(const std::vector<TakenNotice>& notices) {
  for (auto n = notices.rbegin(); n != notices.rend(); ++n) {
    if (n->kind != NoticeKind::RequirementFailed) continue;
    if (n->required < 0) return n->text;
    return n->text + " (" + trimmed(n->required_code.c_str()) + ")";
  }
  return "";
}

// Ins on the options screen: why the option was not selected, if it was not.
Problem select_option(int xr) {
  option& rec = book.base->options[xr];
  char before = rec.stat;
  book.base->seloptxr = static_cast<int16_t>(xr);
  take_notices();
  optsel('A', static_cast<int16_t>(xr));
  bool refused = rec.stat == before;
  std::string req = requirement_reason(take_notices());
  priceopt();
  if (refused) {
    if (before == 'O' || before == 'o' || before == 'd')
      return req.empty() ? "its requirements are not met" : "requirement: " + req;
    return std::string(status_meaning(before)) + " (status '" + before + "')";
  }
  if (rec.stat != status::kSelected && rec.stat != status::kDestination)
    return std::string("the recomputation dropped it again (status '") + rec.stat + "')";
  return std::nullopt;
}

int price_vehicle(const QuoteRequest& q, FILE* out, FILE* err) {
  if (Problem why = open_catalogue()) {
    std::fprintf(err, "pricedesk-data quote: %s\n", why->c_str());
    return 2;
  }
  if (q.make_file > config.makefilecnt) {
    std::fprintf(err, "pricedesk-data quote: the configuration names %d make file%s\n",
                 config.makefilecnt, config.makefilecnt == 1 ? "" : "s");
    return 2;
  }
  open_make_file(q.make_file - 1);
  if (!catalogue.makesfp) {
    std::fprintf(err, "pricedesk-data quote: cannot open make file %s\n",
                 make_file_name(q.make_file - 1).c_str());
    return 2;
  }
  int make = find_make_named(q.make);
  int model = make < 0 ? -1 : find_model_named(make, q.model);
  if (make < 0 || model < 0) {
    std::fprintf(err, "pricedesk-data quote: no %s %s in %s\n", make < 0 ? "make" : "model",
                 (make < 0 ? q.make : q.model).c_str(), catalogue.makefile);
    return 2;
  }
  catalogue.makexr = static_cast<int16_t>(make);
  bool loaded = load_model(static_cast<int16_t>(model));
  forget_last_line();
  if (!loaded) {
    std::fprintf(err, "pricedesk-data quote: NO INFORMATION FOR THIS MODEL (%s)\n",
                 q.model.c_str());
    return 2;
  }
  refresh_working_pricebook();
  int status = 0;
  int style = find_code(q.style, 0, book.base->stylecnt);
  if (style < 0) {
    std::fprintf(err, "pricedesk-data quote: %s: no style carries this code\n", q.style.c_str());
    return 1;
  }
  select_style_headless(static_cast<int16_t>(style));
  for (const std::string& code : q.selects) {
    int xr = find_code(code, book.base->stylecnt, book.base->optcnt);
    Problem refused = xr < 0 ? Problem("no option carries this code") : select_option(xr);
    if (refused) {
      std::fprintf(err, "pricedesk-data quote: %s: not selected: %s\n", code.c_str(),
                   refused->c_str());
      status = 1;
    }
  }
  print_summary(out, static_cast<int16_t>(q.form), q.show_all);
  return status;
}

}  // namespace

int run_quote(const Args& args, FILE* out, FILE* err) {
  QuoteRequest q;
  if (Problem bad = parse_request(args, q)) {
    std::fprintf(err, "pricedesk-data quote: %s (see --help)\n", bad->c_str());
    return 2;
  }
  if (Problem why = enter_data_dir(q.dir)) {
    std::fprintf(err, "pricedesk-data quote: %s\n", why->c_str());
    return 2;
  }
  start_headless();
  switches.debug = 0;
  switches.List = q.list_only ? 1 : 0;
  int status = price_vehicle(q, out, err);
  close_catalogue();
  stop_headless();
  return status;
}

}  // namespace pricedesk::tools
