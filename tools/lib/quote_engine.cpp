/*
 * Prices one request at a time by narrowing from make file to make and model, then style, then the
 * options asked for, stopping with a QuoteOutcome that says why when a step before the options
 * fails. Make file lists and models go through two caches, which the walk over the whole catalogue
 * uses too. A hit in the list cache leaves the engine's open file as it was, so open_file_ records
 * which one that is and use_model opens the right one before reading. The priced vehicle stays in
 * the engine, to be read before the next request or close().
 */
#include "lib/quote_engine.h"

#include <cstring>

#include "engine/buildsteps.h"
#include "engine/modelload.h"
#include "engine/optionrules.h"
#include "engine/summary.h"
#include "lib/catalogue_run.h"
#include "lib/session.h"
#include "lib/vehicle_json.h"
#include "shell/state.h"

namespace pricedesk::tools {

namespace {

bool is_selection(char stat) {
  return stat == status::kSelected || stat == status::kSelectedWith || stat == status::kDestination;
}

// A field may fill its whole width without a NUL, hence the bounded length. Padding at the end
// goes too: "C4D  " gives C4D, and a field of spaces gives an empty text.
std::string stored_text(const char* text, size_t size) {
  std::string t(text, strnlen(text, size));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

std::string stored_code(const option& rec) { return stored_text(rec.id, sizeof rec.id); }

// Why a typed code named no one record: the records shown alike, else the
// message none gives with the code it was near.
std::string unmatched_code(const std::string& none, const bigbuf& b, const CodeMatch& m,
                           const std::string& typed) {
  if (!m.alike.empty()) return code_match_hint(b, m, typed);
  return none + code_match_hint(b, m, typed);
}

QuoteOutcome failed(QuoteOutcome::Problem problem, const std::string& field,
                    const std::string& error, int status = 2) {
  QuoteOutcome o;
  o.problem = problem;
  o.field = field;
  o.error = error;
  o.status = status;
  return o;
}

}  // namespace

QuoteEngine::QuoteEngine(size_t model_memory) : model_memory_(model_memory) {}

QuoteEngine::~QuoteEngine() { close(); }

Problem QuoteEngine::open() { return engine_.open(); }

// Does nothing when not open, so the destructor can follow an explicit close(). The byte count is
// reset with the models it measures; left over, it would make keep drop models too early after a
// reopening.
void QuoteEngine::close() {
  if (!engine_.is_open()) return;
  engine_.close();
  open_file_ = -1;
  lists_.clear();
  models_.clear();
  kept_at_.clear();
  models_bytes_ = 0;
}

// Searches the configuration as it stands, without opening the engine as price does, so open()
// comes first. Of two entries with the same title the first wins.
int QuoteEngine::make_file_number(const std::string& title) {
  InUse use(*this);
  for (int k = 0; k < engine_.config().makefilecnt; ++k)
    if (same_name(engine_.config().makelst[k].title, title)) return k + 1;
  return 0;
}

bool QuoteEngine::use_make_file(int k, QuoteOutcome& o) {
  CatalogueState& c = engine_.catalogue();
  auto kept = lists_.find(k);
  // A hit copies the lists back into the engine's catalogue, where the name lookups read them, and
  // sets the file name that price puts in its not-found message. No file is opened, so open_file_
  // stays as it is.
  if (kept != lists_.end()) {
    std::copy(std::begin(kept->second.makelist), std::end(kept->second.makelist), c.makelist);
    std::copy(std::begin(kept->second.models), std::end(kept->second.models), c.models);
    c.makecnt = kept->second.makecnt;
    std::snprintf(c.makefile, sizeof c.makefile, "%s", make_file_name(engine_.config(), k).c_str());
    return true;
  }
  engine_.read_make_file(k);
  open_file_ = k;
  if (!c.makesfp) {
    open_file_ = -1;
    o = failed(QuoteOutcome::DataError, "make_file", "cannot open make file " + make_file_name(engine_.config(), k));
    return false;
  }
  MakeFileLists& lists = lists_[k];
  std::copy(std::begin(c.makelist), std::end(c.makelist), lists.makelist);
  std::copy(std::begin(c.models), std::end(c.models), lists.models);
  lists.makecnt = c.makecnt;
  return true;
}

bool QuoteEngine::use_model(int k, int make, int model, const std::string& name, QuoteOutcome& o) {
  // The make is not part of the key: model indexes the one model list of the whole make file, so
  // file and model are enough.
  if (auto kept = kept_at_.find({k, model}); kept != kept_at_.end()) {
    // splice relinks the node without copying it, so the iterator held in kept_at_ stays valid.
    models_.splice(models_.begin(), models_, kept->second);
    engine_.use_model(models_.front().loaded, make, model);
    return true;
  }
  // Models whose data stands inside the make file are read from its open file.
  if (open_file_ != k) {
    // Happens after a hit in lists_: with file 0 open and a request for file 2, k is 2 and
    // open_file_ is 0, so file 2 is opened here.
    engine_.read_make_file(k);
    open_file_ = engine_.catalogue().makesfp ? k : -1;
  }
  bool loaded = engine_.read_model(make, model);
  // Counts failed reads as well. A model that fails is not kept, so the next request for it reads
  // again.
  ++models_read_;
  if (!loaded) {
    o = failed(QuoteOutcome::DataError, "model", "NO INFORMATION FOR THIS MODEL (" + name + ")");
    return false;
  }
  keep(k, model);
  return true;
}

// The model just read joins the kept ones; the least recently used go while
// they take more than the memory allowed, the new one staying whatever it
// takes.
void QuoteEngine::keep(int k, int model) {
  models_.emplace_front();
  KeptModel& kept = models_.front();
  kept.make_file = k;
  kept.model = model;
  engine_.keep_model(kept.loaded);
  models_bytes_ += kept.loaded.bytes();
  kept_at_[{k, model}] = models_.begin();
  // With room for 100 bytes, a new model of 50 before kept ones of 60 and 30 makes 140: the 30 at
  // the back goes, then the 60, leaving 50. Size and key are read from the last node, so it is
  // popped last.
  while (models_.size() > 1 && models_bytes_ > model_memory_) {
    models_bytes_ -= models_.back().loaded.bytes();
    kept_at_.erase({models_.back().make_file, models_.back().model});
    models_.pop_back();
  }
}

// Applies the codes in request order, each on the build the earlier ones left. A refusal sets
// status 1 and the rest are still tried; a dropped option adds a notice but leaves the status
// alone.
void QuoteEngine::apply_selections(const QuoteRequest& q, QuoteOutcome& o) {
  const bigbuf& b = engine_.build();
  const int first = b.stylecnt, end = records_in_use(b);
  std::vector<char> before(static_cast<size_t>(end));
  for (const std::string& code : q.selects) {
    const CodeMatch match = engine_.match_option(code);
    const int xr = match.record;
    // Taken afresh for each code, so that a drop is charged to the selection that caused it and a
    // refusal reports the status from before the attempt.
    for (int i = 0; i < end; ++i) before[static_cast<size_t>(i)] = b.options[i].stat;
    std::optional<Refusal> refusal =
        xr < 0 ? Refusal{unmatched_code("no option carries this code", b, match, code), "", 0}
               : select_option(engine_, xr);
    if (refusal) {
      o.notices.push_back({QuoteNotice::Refused, code, refusal->reason,
                           xr < 0 ? '\0' : before[static_cast<size_t>(xr)], refusal->required,
                           refusal->required_class, ""});
      o.status = 1;
      continue;
    }
    // Starts past the styles, which fill the first stylecnt records. If A is selected and then B
    // turns it off, A was a selection in before and is none now, so A is reported as dropped by B.
    for (int i = first; i < end; ++i) {
      const option& rec = b.options[i];
      if (i == xr || !is_selection(before[static_cast<size_t>(i)]) || is_selection(rec.stat)) continue;
      o.notices.push_back({QuoteNotice::Dropped, stored_code(rec),
                           std::string("dropped when ") + code + " was selected", rec.stat, "", 0, code});
    }
  }
}

QuoteOutcome QuoteEngine::price(const QuoteRequest& q) {
  InUse use(*this);
  QuoteOutcome o;
  if (!engine_.is_open()) {
    if (Problem why = open()) return failed(QuoteOutcome::DataError, "", *why);
  }
  if (q.make_file < 1 || q.make_file > engine_.config().makefilecnt)
    return failed(QuoteOutcome::NotFound, "make_file",
                  "the configuration names " + std::to_string(engine_.config().makefilecnt) + " make file" +
                      (engine_.config().makefilecnt == 1 ? "" : "s"));
  // Requests count make files from 1, the engine from 0: make_file 3 is k 2.
  const int k = q.make_file - 1;
  // Set both ways on each request, so that a list-only one does not carry over to the next.
  switches.List = q.list_only ? 1 : 0;
  if (!use_make_file(k, o)) return o;
  engine_.book().list_only = q.list_only;
  const CatalogueState& c = engine_.catalogue();
  int make = find_make_named(c, q.make);
  int model = make < 0 ? -1 : find_model_named(c, make, q.model);
  if (make < 0 || model < 0) {
    std::string near = make < 0 ? nearest_make(c, q.make) : nearest_model(c, make, q.model);
    return failed(QuoteOutcome::NotFound, make < 0 ? "make" : "model",
                  std::string("no ") + (make < 0 ? "make " + q.make : "model " + q.model) + " in " +
                      engine_.catalogue().makefile + (near.empty() ? "" : " (did you mean " + near + "?)"));
  }
  if (!use_model(k, make, model, q.model, o)) return o;
  const CodeMatch style = engine_.match_style(q.style);
  if (style.record < 0) {
    refresh_working_pricebook(engine_.book());
    return failed(QuoteOutcome::NotFound, "style",
                  q.style + ": " +
                      unmatched_code("no style carries this code", engine_.as_loaded(), style, q.style));
  }
  engine_.choose_style(style.record);
  // Refused selections leave the outcome priced(), even when all are refused; only its status and
  // notices tell.
  apply_selections(q, o);
  return o;
}

// Visits nothing when the engine cannot be opened and skips a make file that cannot be read, but
// still visits a model without data, with loaded false and no styles. The models pass through the
// cache, so a long walk can push out those kept for pricing.
void QuoteEngine::each_model(const std::function<void(const ListedModel&)>& visit) {
  InUse use(*this);
  if (!engine_.is_open() && open()) return;
  for (int k = 0; k < engine_.config().makefilecnt; ++k) {
    QuoteOutcome o;
    if (!use_make_file(k, o)) continue;
    const MakeFileLists lists = lists_[k];
    for (int make = 0; make < lists.makecnt && make < kMaxMakes; ++make) {
      const makeinfo& m = lists.makelist[make];
      // A make owns one run of the shared model list: modxr 12 with modcnt 3 covers 12, 13 and 14.
      for (int j = m.modxr; j < m.modxr + m.modcnt && j < kMaxModels; ++j) {
        ListedModel listed{k + 1, stored_text(m.make, sizeof m.make),
                           stored_text(lists.models[j].model, sizeof lists.models[j].model), false, {}};
        listed.loaded = use_model(k, make, j, listed.model, o);
        engine_.catalogue().modelxr = static_cast<int16_t>(j);
        const bigbuf& loaded = engine_.as_loaded();
        // loaded is tested first because after a failed read the book as loaded may not hold this
        // model, and its styles would be listed under the wrong name.
        for (int s = 0; listed.loaded && s < loaded.stylecnt && s < kMaxRecords; ++s)
          listed.styles.push_back(stored_code(loaded.options[s]));
        visit(listed);
      }
    }
  }
}

std::vector<ListedModel> QuoteEngine::listing() {
  InUse use(*this);
  std::vector<ListedModel> models;
  each_model([&](const ListedModel& m) { models.push_back(m); });
  return models;
}

void report_outcome(const QuoteOutcome& o, FILE* err, const char* command) {
  if (!o.priced()) {
    std::fprintf(err, "pricedesk-data %s: %s\n", command, o.error.c_str());
    return;
  }
  // A dropped option's reason already says what happened, so only refusals get the prefix.
  for (const QuoteNotice& n : o.notices)
    std::fprintf(err, "pricedesk-data %s: %s: %s%s\n", command, n.code.c_str(),
                 n.kind == QuoteNotice::Refused ? "not selected: " : "", n.reason.c_str());
}

int with_priced(const QuoteRequest& q, FILE* err, const char* command,
                const std::function<void(const QuoteOutcome&, PricingEngine&)>& use) {
  if (Problem why = enter_data_dir(q.dir)) {
    std::fprintf(err, "pricedesk-data %s: %s\n", command, why->c_str());
    return 2;
  }
  start_headless();
  switches.debug = 0;
  switches.List = q.list_only ? 1 : 0;
  QuoteEngine engine;
  QuoteOutcome o = engine.price(q);
  // Called for a request that failed too, so use must check priced() before reading the build. It
  // runs ahead of close(), which ends the engine's hold on the vehicle.
  use(o, engine.engine());
  engine.close();
  stop_headless();
  return o.status;
}

}  // namespace pricedesk::tools
