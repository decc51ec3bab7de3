// quotes: the saved quotes of a data folder, listed, shown, deleted,
// exported, and repriced against the folder's data as it is now.
#include <cinttypes>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/lookup.h"
#include "lib/catalogue_run.h"
#include "lib/commands.h"
#include "lib/deal_json.h"
#include "lib/saved_quote_json.h"
#include "lib/session.h"
#include "quotes/replay.h"
#include "quotes/store.h"

namespace pricedesk::tools {

namespace {

namespace fs = std::filesystem;

struct QuotesRequest {
  std::string dir = ".";
  bool dir_given = false;
  std::string store;  // --store: where the quotes are, instead of DIR's quotes.db
  std::string action;
  int64_t id = 0;
  bool json = false;
  std::string from, to;  // copy
};

bool is_action(const std::string& a) {
  return a == "list" || a == "show" || a == "delete" || a == "export" || a == "reprice" ||
         a == "check" || a == "copy";
}

Problem parse_quotes_request(const Args& args, QuotesRequest& r) {
  size_t i = 0;
  if (i + 1 < args.size() && args[i] == "--store") {
    r.store = args[i + 1];
    i += 2;
  }
  if (i < args.size() && args[i].size() > 1 && args[i][0] == '-') return argument_not_taken(args[i]);
  if (i < args.size() && !is_action(args[i])) {
    r.dir = args[i++];
    r.dir_given = true;
  }
  if (i >= args.size() || !is_action(args[i]))
    return "list, show, delete, export, reprice, check or copy expected";
  r.action = args[i++];
  if (r.action == "show" || r.action == "delete") {
    char* end = nullptr;
    if (i >= args.size()) return r.action + " needs a quote number";
    r.id = std::strtoll(args[i].c_str(), &end, 10);
    if (*end != 0 || r.id <= 0) return "not a quote number: " + args[i];
    ++i;
  }
  if (r.action == "copy") {
    if (i + 2 > args.size()) return "copy needs FROM and TO";
    r.from = args[i++];
    r.to = args[i++];
  }
  if (r.action == "export" && i < args.size() && args[i] == "--json") {
    r.json = true;
    ++i;
  }
  if (i < args.size()) return argument_not_taken(args[i]);
  return std::nullopt;
}

std::string vehicle(const SavedQuote& q) {
  return shown_safely(q.make + " " + q.model + " " + trimmed(q.style_code));
}

// ".93", the catalogue's year suffix, as the model year a dealer reads.
std::string model_year_shown(const std::string& suffix) {
  std::string digits;
  for (char c : suffix)
    if (c >= '0' && c <= '9') digits += c;
  if (digits.size() != 2) return shown_safely(suffix);
  return (digits < "50" ? "20" : "19") + digits;
}

// The owner line's name, without the title screen's "Property of" and its
// spacing.
std::string owner_shown(const std::string& owner) {
  std::string name = trimmed(owner);
  const std::string prefix = "Property of";
  if (name.rfind(prefix, 0) == 0) name = trimmed(name.substr(prefix.size()));
  return shown_safely(name);
}

// The last unsaved build is labelled as such, whatever its customer field holds.
std::string who(const SavedQuote& q) {
  return q.unsaved_build ? "(last unsaved build)" : shown_safely(q.customer);
}

// The note last, so that two quotes for one customer tell apart and the
// columns before it stay where scripts read them.
void print_line(FILE* out, const SavedQuote& q) {
  std::fprintf(out, "%" PRId64 "\t%s\t%s\t%s\t%" PRId64 "\t%s\n", q.id, q.changed.c_str(),
               who(q).c_str(), vehicle(q).c_str(), q.figures.total_list, shown_safely(q.note).c_str());
}

// The deal's inputs in their stable text form, then the worksheet as
// `deal` prints it, on the inputs as saved.
void print_deal(FILE* out, const SavedQuote& q) {
  if (!q.deal) {
    std::fprintf(out, "Deal: none\n");
    return;
  }
  std::fprintf(out, "Deal (selling price %s):\n", q.deal->price_typed ? "typed" : "the list total");
  std::string text = deal_inputs_text(q.deal->inputs);
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    std::fprintf(out, "  %s\n", text.substr(at, end - at).c_str());
  }
  DealFigures f;
  // The figures are worked out again from the saved inputs, not read from the quote.
  compute_deal(q.deal->inputs, f);
  write_worksheet(out, q.deal->inputs, f);
}

void print_quote(FILE* out, const SavedQuote& q) {
  const QuoteFigures& f = q.figures;
  std::fprintf(out, "Quote %" PRId64 "%s\n", q.id, q.unsaved_build ? " (last unsaved build)" : "");
  std::fprintf(out, "Created: %s\nChanged: %s\nOwner: %s\nCustomer: %s\nNote: %s\n",
               q.created.c_str(), q.changed.c_str(), owner_shown(q.owner).c_str(),
               shown_safely(q.customer).c_str(), shown_safely(q.note).c_str());
  std::fprintf(out, "Model year: %s\nMake file: %s (%s)\nVehicle: %s, %s\n",
               model_year_shown(q.model_year).c_str(),
               shown_safely(q.makefile_title).c_str(), shown_safely(q.makefile_name).c_str(),
               vehicle(q).c_str(), shown_safely(q.style_desc).c_str());
  std::fprintf(out, "Data: %" PRId64 " bytes, hash %s\n", q.data.size, q.data.hash.c_str());
  std::fprintf(out, "Figures (invoice/list): style %" PRId64 "/%" PRId64 ", shipping %" PRId64
               "/%" PRId64 ", options %" PRId64 "/%" PRId64 ", total %" PRId64 "/%" PRId64 "\n",
               f.style_cost, f.style_list, f.ship_cost, f.ship_list, f.opt_cost, f.opt_list,
               f.total_cost, f.total_list);
  std::fprintf(out, "Steps:\n");
  int n = 0;
  for (const BuildAction& a : q.actions)
    std::fprintf(out, "  %d. %s %s (#%d)%s%s%s\n", ++n, step_word(a.kind),
                 shown_safely(trimmed(a.code)).c_str(), a.ref, a.typed[0] ? " typed " : "",
                 shown_safely(a.typed).c_str(), a.refused ? " [refused]" : "");
  print_deal(out, q);
  std::fprintf(out, "Printout:\n%s", shown_safely_lines(q.printout).c_str());
}

// Every quote whole into quotes; why not, as soon as one cannot be read.
Problem whole_quotes(QuoteStore& store, std::vector<SavedQuote>& quotes) {
  std::vector<SavedQuote> listed;
  Problem cannot = store.list(listed);
  for (const SavedQuote& l : listed) {
    SavedQuote q;
    if (Problem not_read = store.get(l.id, q)) return not_read;
    quotes.push_back(std::move(q));
  }
  return cannot;
}

int export_quotes(QuoteStore& store, bool json, FILE* out, FILE* err) {
  std::vector<SavedQuote> quotes;
  if (Problem cannot = whole_quotes(store, quotes)) {
    std::fprintf(err, "pricedesk-data quotes: %s\n", cannot->c_str());
    return 2;
  }
  if (json) {
    nlohmann::json all = nlohmann::json::array();
    for (const SavedQuote& q : quotes) all.push_back(saved_quote_json(q));
    // Names and notes may hold any bytes; what is not UTF-8 becomes U+FFFD.
    std::string text = all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(out, "%s\n", text.c_str());
    return 0;
  }
  for (const SavedQuote& q : quotes) print_line(out, q);
  return 0;
}

// Replays each saved quote on the data of the current directory, on an
// engine of its own.
int reprice(QuoteStore& store, FILE* out, FILE* err) {
  std::vector<SavedQuote> quotes;
  Problem cannot = whole_quotes(store, quotes);
  PricingEngine engine;
  if (!cannot) cannot = engine.open();
  if (cannot) {
    std::fprintf(err, "pricedesk-data quotes: %s\n", cannot->c_str());
    return 2;
  }
  int status = 0;
  for (const SavedQuote& q : quotes) {
    if (q.unsaved_build) continue;
    std::vector<std::string> diffs;
    if (Problem cannot = open_quote_model(engine, q))
      diffs.push_back(*cannot);
    else
      diffs = quote_differences(q, replay_build(engine, q));
    if (diffs.empty()) continue;
    status = 1;
    std::fprintf(out, "Quote %" PRId64 ", %s, %s:\n", q.id, shown_safely(q.customer).c_str(),
                 vehicle(q).c_str());
    for (const std::string& d : diffs) std::fprintf(out, "  %s\n", shown_safely(d).c_str());
  }
  return status;
}

// The engine's full check, then every quote read back whole.
int check_quotes(QuoteStore& store, FILE* out, FILE* err) {
  std::vector<SavedQuote> quotes;
  Problem wrong = store.check();
  if (!wrong) wrong = whole_quotes(store, quotes);
  if (wrong) {
    std::fprintf(err, "pricedesk-data quotes: %s: %s\n", store.path().c_str(), wrong->c_str());
    return 1;
  }
  std::fprintf(out, "%s: %zu quotes, ok\n", store.path().c_str(), quotes.size());
  return 0;
}

// The list a page at a time, each printed as it comes: the first lines
// are out at once however long the list, and memory stays at a page.
Problem list_by_pages(QuoteStore& store, FILE* out) {
  constexpr size_t kPage = 500;
  std::optional<SavedQuote> last;
  for (;;) {
    std::vector<SavedQuote> page;
    Problem cannot = store.list_page(last ? &*last : nullptr, kPage, "", page);
    for (const SavedQuote& q : page) print_line(out, q);
    if (page.size() < kPage || cannot) return cannot;
    last = std::move(page.back());
  }
}

// Every quote of one store into another, numbers, identities and versions
// kept.  A quote already there whole (the same digest) is left; a number
// the other store gives to a different quote is refused, never
// overwritten; so the copy can be run again until it says all is there.
// The last unsaved build belongs to the terminal that made it and stays.
int copy_quotes(const std::string& from, const std::string& to, FILE* out, FILE* err) {
  std::unique_ptr<QuoteStore> source, target;
  Problem cannot = QuoteStore::open(from, source);
  if (!cannot) cannot = QuoteStore::open(to, target);
  if (cannot) {
    std::fprintf(err, "pricedesk-data quotes: %s\n", cannot->c_str());
    return 2;
  }
  std::vector<SavedQuote> quotes;
  if (Problem not_read = whole_quotes(*source, quotes)) {
    std::fprintf(err, "pricedesk-data quotes: %s: %s\n", from.c_str(), not_read->c_str());
    return 2;
  }
  size_t copied = 0, there = 0, clashes = 0, checked = 0;
  for (const SavedQuote& q : quotes) {
    if (q.unsaved_build) continue;
    std::optional<SavedQuote> old = SavedQuote{};
    if (Problem missing = target->get(q.id, *old)) {
      if (*missing != no_such_quote(q.id)) {
        std::fprintf(err, "pricedesk-data quotes: %s: %s\n", to.c_str(), missing->c_str());
        return 2;
      }
      old.reset();
    }
    if (old && old->uid != q.uid) {
      std::fprintf(err, "pricedesk-data quotes: %s already has a different quote %" PRId64 "\n",
                   to.c_str(), q.id);
      ++clashes;
      continue;
    }
    if (old && quote_digest(*old) == quote_digest(q)) {
      ++there;
    } else if (Problem refused = target->put_copy(q)) {
      std::fprintf(err, "pricedesk-data quotes: quote %" PRId64 ": %s\n", q.id, refused->c_str());
      return 2;
    } else {
      ++copied;
    }
    SavedQuote back;
    if (!target->get(q.id, back) && quote_digest(back) == quote_digest(q)) ++checked;
  }
  const size_t wanted = copied + there;
  std::fprintf(out, "%zu quotes copied, %zu already there, %zu of %zu checked by digest%s\n", copied,
               there, checked, wanted, clashes ? ", some refused" : "");
  if (checked != wanted) {
    std::fprintf(err, "pricedesk-data quotes: %zu quotes differ after the copy\n", wanted - checked);
    return 2;
  }
  return clashes ? 1 : 0;
}

int run_action(QuoteStore& store, const QuotesRequest& r, FILE* out, FILE* err) {
  Problem cannot;
  if (r.action == "list") {
    cannot = list_by_pages(store, out);
  } else if (r.action == "show") {
    SavedQuote q;
    cannot = store.get(r.id, q);
    if (!cannot) print_quote(out, q);
  } else if (r.action == "delete") {
    cannot = store.remove(r.id);
  } else if (r.action == "export") {
    return export_quotes(store, r.json, out, err);
  } else if (r.action == "check") {
    return check_quotes(store, out, err);
  } else {
    return reprice(store, out, err);
  }
  if (!cannot) return 0;
  std::fprintf(err, "pricedesk-data quotes: %s\n", cannot->c_str());
  return *cannot == no_such_quote(r.id) ? 1 : 2;
}

}  // namespace

int run_quotes(const Args& args, FILE* out, FILE* err) {
  QuotesRequest r;
  if (Problem bad = parse_quotes_request(args, r)) {
    std::fprintf(err, "pricedesk-data quotes: %s (see --help)\n", bad->c_str());
    return 2;
  }
  if (r.action == "copy") return copy_quotes(r.from, r.to, out, err);
  std::error_code ec;
  if (r.dir_given && !fs::is_directory(r.dir, ec)) {
    std::fprintf(err, "pricedesk-data quotes: %s: no such folder\n", r.dir.c_str());
    return 2;
  }
  std::string where = r.store.empty() ? quotes_path(r.dir) : r.store;
  if (!names_postgresql(where)) {
    fs::path path = fs::absolute(where, ec);
    if (!fs::exists(path, ec)) {
      std::fprintf(err, "pricedesk-data quotes: %s: no saved quotes\n", path.c_str());
      return r.action == "show" || r.action == "delete" ? 1 : 0;
    }
    where = path.string();
  }
  std::unique_ptr<QuoteStore> store;
  if (Problem cannot = QuoteStore::open(where, store)) {
    std::fprintf(err, "pricedesk-data quotes: %s\n", cannot->c_str());
    return 2;
  }
  if (r.action != "reprice") return run_action(*store, r, out, err);
  if (Problem cannot = enter_data_dir(r.dir)) {
    std::fprintf(err, "pricedesk-data quotes: %s\n", cannot->c_str());
    return 2;
  }
  start_headless();
  int status = run_action(*store, r, out, err);
  stop_headless();
  return status;
}

}  // namespace pricedesk::tools
