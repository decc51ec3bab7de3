#include "quotes/replay.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <utility>

#include "engine/buildsteps.h"
#include "engine/catalogue.h"
#include "engine/engine.h"
#include "engine/lookup.h"
#include "engine/makefile.h"
#include "engine/modelload.h"
#include "engine/summary.h"
#include "platform/dosfile.h"
#include "pricebook/pricebook.h"
#include "selection/buildlog.h"
#include "selection/state.h"
#include "shell/notices.h"
#include "shell/state.h"

namespace pricedesk {

namespace {

// Reads at most n characters, so an array filled to its last byte without a closing zero is not
// overrun.
std::string field(const char* s, size_t n) { return trimmed(std::string(s, strnlen(s, n))); }

// A file's modification date, UTC, YYYY-MM-DD; empty when unknown.
std::string file_date(const std::string& path) {
  struct stat st;
  std::tm tm{};
  char day[16] = "";
  if (::stat(path.c_str(), &st) == 0 && gmtime_r(&st.st_mtime, &tm))
    std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
  return day;
}

std::string step_name(const std::string& code, int16_t ref) {
  return trimmed(code) + " (#" + std::to_string(ref) + ")";
}
std::string step_name(const BuildAction& a) { return step_name(a.code, a.ref); }

// Step a on record xr, with what turned it down if anything did, worded as
// the engine words every refusal.  The step is taken either way: the
// pricing after it runs as on screen.
std::optional<Refusal> replay_step(bigbuf& b, int16_t xr, const BuildAction& a) {
  const option& rec = b.options[xr];
  StepOutcome o = take_step(b, xr, a);
  if (o.done()) return std::nullopt;
  return Refusal{field(rec.id, sizeof rec.id), refusal_reason(o)};
}

// Step a, a select the rules turned down when the quote was saved, taken
// again as the screen took it (what the rules do on the way is part of the
// build), but never let through: when today's data would take it, the
// build is put back as it was before the step.  True in that case.
bool put_back_if_taken_now(bigbuf& b, int16_t xr, const BuildAction& a) {
  auto before = std::make_unique<bigbuf>(b);
  // Taken as take_step judges it: a select the recomputation drops again
  // was not taken.
  const bool taken = take_step(b, xr, a).done();
  if (taken) b = *before;
  return taken;
}

void add_difference(std::vector<std::string>& out, const char* name, int64_t was, int64_t now) {
  if (was == now) return;
  char line[96];
  std::snprintf(line, sizeof line, "%s: %" PRId64 " -> %" PRId64, name, was, now);
  out.push_back(line);
}

void add_money_difference(std::vector<std::string>& out, const std::string& name, cents_t was,
                          cents_t now) {
  if (was != now) out.push_back(name + ": " + format_cents(was) + " -> " + format_cents(now));
}

// The deal's figures as saved against the same inputs on today's list
// total: a selling price the dealer typed stays as typed.
void add_deal_differences(std::vector<std::string>& out, const DealVisit& saved,
                          const DealVisit& now) {
  // Both sides are computed here from their inputs, so a difference in payments comes from the
  // inputs and not from stored results.
  DealFigures was, is;
  compute_deal(saved.inputs, was);
  compute_deal(now.inputs, is);
  add_money_difference(out, "Deal selling price (the list total)", saved.inputs.price,
                       now.inputs.price);
  add_money_difference(out, "Deal loan payment", was.loan.payment, is.loan.payment);
  add_money_difference(out, "Deal lease payment", was.lease.monthly_payment,
                       is.lease.monthly_payment);
}

}  // namespace

static std::string blanks_for_controls(const std::string& text, bool keep_lines) {
  std::string out = text;
  // The cast matters where char is signed: bytes above 127 would be negative there, count as below
  // 32 and be blanked.
  for (char& c : out)
    if ((static_cast<unsigned char>(c) < 32 || c == 127) && !(keep_lines && c == '\n')) c = ' ';
  return out;
}

std::string shown_safely(const std::string& text) { return blanks_for_controls(text, false); }
std::string shown_safely_lines(const std::string& text) { return blanks_for_controls(text, true); }

QuoteFigures current_figures(const bigbuf& b) {
  const option& style = b.options[b.selstyxr];
  QuoteFigures f;
  f.style_cost = style.discost;
  f.style_list = style.dislist;
  f.ship_cost = b.shcost;
  f.ship_list = b.shlist;
  f.opt_cost = b.optcost;
  f.opt_list = b.optlist;
  // The screen's totals are 32-bit sums; so are these.
  f.total_cost = static_cast<int32_t>(static_cast<uint32_t>(style.discost) +
                                      static_cast<uint32_t>(b.shcost) + static_cast<uint32_t>(b.optcost));
  f.total_list = static_cast<int32_t>(static_cast<uint32_t>(style.dislist) +
                                      static_cast<uint32_t>(b.shlist) + static_cast<uint32_t>(b.optlist));
  return f;
}

DataFingerprint model_fingerprint(const CatalogueState& c) {
  const modellist& m = c.models[c.modelxr];
  const char* name = m.pricefp == 0 ? c.stylefile : c.makefile;
  DataFingerprint fp;
  std::string bytes;
  const std::string path = dos_resolve(name);
  if (!read_whole_file(path, bytes)) return fp;
  fp.size = static_cast<int64_t>(bytes.size());
  fp.hash = fnv1a_hex(bytes);
  fp.date = file_date(path);
  return fp;
}

SavedQuote capture_build(PricingEngine& engine) {
  SavedQuote q;
  const Config& cfg = engine.config();
  const CatalogueState& c = engine.catalogue();
  const bigbuf& b = engine.build();
  q.owner = field(cfg.userid, sizeof cfg.userid);
  q.model_year = field(cfg.autoyear, sizeof cfg.autoyear);
  const makeentry& entry = cfg.makelst[c.detmake_opt];
  q.makefile_title = field(entry.title, sizeof entry.title);
  q.makefile_name = field(entry.filename, sizeof entry.filename);
  q.make = field(c.makelist[c.makexr].make, sizeof c.makelist[0].make);
  q.model = field(c.models[c.modelxr].model, sizeof c.models[0].model);
  const option& style = b.options[b.selstyxr];
  q.style_code.assign(style.id, strnlen(style.id, sizeof style.id));
  q.style_desc = datatext(engine.book(), style.descriptxr);
  q.actions = buildlog.actions;
  q.figures = current_figures(b);
  q.data = model_fingerprint(c);
  if (buildlog.deal.opened) {
    q.deal = buildlog.deal;
    follow_list_total(*q.deal, q.figures.total_list * 100);
  }
  char* text = nullptr;
  size_t size = 0;
  if (FILE* mem = open_memstream(&text, &size)) {
    print_summary(engine.book(), mem, 1, selection.Eover != 0);
    std::fclose(mem);
    q.printout.assign(text, size);
  }
  std::free(text);
  return q;
}

Problem open_quote_model(PricingEngine& engine, const SavedQuote& q) {
  CatalogueState& c = engine.catalogue();
  int entry = find_makefile_entry(engine.config(), q.makefile_name, q.makefile_title);
  if (entry < 0) return "the configuration no longer names the make file " + q.makefile_name;
  c.detmake_opt = static_cast<int16_t>(entry);
  c.mmmsgnum = c.detmake_opt;
  engine.read_make_file(entry);
  if (!c.makesfp) return std::string("cannot open the make file ") + c.makefile;
  int make = find_make_named(c, q.make);
  int model = make < 0 ? -1 : find_model_named(c, make, q.model);
  if (model < 0) return "no " + (make < 0 ? "make " + q.make : "model " + q.model) + " in " + c.makefile;
  c.makexr = static_cast<int16_t>(make);
  bool loaded;
  {
    QuietNotices quiet;
    loaded = load_model(engine.book(), c, engine.config(), static_cast<int16_t>(model));
  }
  if (!loaded) return "no information for the model " + q.model;
  return std::nullopt;
}

ReplayResult replay_build(PricingEngine& engine, const SavedQuote& q) {
  ReplayResult r;
  QuietNotices quiet;
  refresh_working_pricebook(engine.book());
  bigbuf& b = *engine.book().base;
  start_build_log();
  r.data = model_fingerprint(engine.catalogue());
  const int16_t stylecnt = b.stylecnt, cnt = records_in_use(b);
  BuildAction style_step;
  std::snprintf(style_step.code, sizeof style_step.code, "%.7s", q.style_code.c_str());
  size_t k = 0;
  for (; k < q.actions.size() && q.actions[k].kind == 'L'; ++k) {
    int16_t xr = find_action_record(b, q.actions[k], 0, stylecnt);
    if (xr < 0) {
      r.lost_steps.push_back(step_name(q.actions[k]) + ": no style carries this code");
      continue;
    }
    apply_action_at(b, xr, q.actions[k]);
    buildlog.actions.push_back(q.actions[k]);
  }
  style_step.ref = -1;
  r.style = find_action_record(b, style_step, 0, stylecnt);
  if (r.style < 0) {
    r.why = "no style " + q.style_code + " in the model " + q.model;
    return r;
  }
  select_style_headless(b, r.style);
  for (; k < q.actions.size(); ++k) {
    BuildAction a = q.actions[k];
    // The style list's steps all come before its Enter; one after it is
    // not a step the screens take.
    if (a.kind == 'L') {
      r.lost_steps.push_back(step_name(a) + ": a style price after the style was chosen");
      continue;
    }
    int16_t xr = find_action_record(b, a, stylecnt, cnt);
    if (xr < 0) {
      r.lost_steps.push_back(step_name(a) + ": no option carries this code");
      continue;
    }
    if (a.refused && is_select(a, b.options[xr].stat)) {
      // A refused select stays refused: kept as the note it is and never
      // taken, so a change in the data cannot slip the option in unseen.
      if (put_back_if_taken_now(b, xr, a))
        r.orderable_now.push_back(trimmed(a.code) + " was refused when saved; it could be added now");
      buildlog.actions.push_back(a);
      continue;
    }
    std::optional<Refusal> refused = replay_step(b, xr, a);
    if (refused && !a.refused)
      r.lost_steps.push_back(step_name(refused->code, a.ref) + ": not taken now: " + refused->reason);
    a.refused = refused.has_value();
    buildlog.actions.push_back(a);
  }
  r.priced = true;
  r.figures = current_figures(b);
  if (q.deal) {
    r.deal = q.deal;
    follow_list_total(*r.deal, r.figures.total_list * 100);
    buildlog.deal = *r.deal;
  }
  buildlog.unsaved = false;
  return r;
}

std::vector<std::string> quote_differences(const SavedQuote& saved, const ReplayResult& now) {
  std::vector<std::string> out;
  if (!now.priced) {
    out.push_back(now.why);
    return out;
  }
  if (!(saved.data == now.data))
    out.push_back("The price data of this model changed since the quote was saved" +
                  (now.data.date.empty() ? std::string() : " (" + now.data.date + ")"));
  for (const std::string& s : now.lost_steps) out.push_back(s);
  for (const std::string& s : now.orderable_now) out.push_back(s);
  const QuoteFigures &a = saved.figures, &b = now.figures;
  add_difference(out, "Style invoice", a.style_cost, b.style_cost);
  add_difference(out, "Style list", a.style_list, b.style_list);
  add_difference(out, "Shipping invoice", a.ship_cost, b.ship_cost);
  add_difference(out, "Shipping list", a.ship_list, b.ship_list);
  add_difference(out, "Options invoice", a.opt_cost, b.opt_cost);
  add_difference(out, "Options list", a.opt_list, b.opt_list);
  add_difference(out, "Total invoice", a.total_cost, b.total_cost);
  add_difference(out, "Total list", a.total_list, b.total_list);
  if (saved.deal && now.deal) add_deal_differences(out, *saved.deal, *now.deal);
  return out;
}

}  // namespace pricedesk
