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

// A model as its reading left the price book and the text stores, so that
// a later request starts from exactly what a first reading gives.
struct QuoteEngine::LoadedModel {
  int make_file = -1, model = -1;
  std::unique_ptr<bigbuf> loaded;
  std::unique_ptr<char[]> text;
  int16_t stringxr = 0;
  int16_t info[kInfoTableSize] = {};

  void keep() {
    loaded = std::make_unique<bigbuf>(*active_book().base2);
    text = std::make_unique<char[]>(kTextAreaSize);
    std::memcpy(text.get(), active_book().stringpt, kTextAreaSize);
    stringxr = active_book().stringxr;
    std::memcpy(info, active_book().infoxrtbl, sizeof info);
  }
  void restore() const {
    *active_book().base2 = *loaded;
    std::memcpy(active_book().stringpt, text.get(), kTextAreaSize);
    active_book().stringxr = stringxr;
    std::memcpy(active_book().infoxrtbl, info, sizeof info);
  }
};

namespace {

// Leaves the stores as a fresh run allocates them: a model reading keeps
// whatever its file does not set (the heading, for one) from the model
// read before it, and a request must not depend on the ones before it.
void clear_stores() {
  *active_book().base = bigbuf{};
  std::memset(active_book().stringpt, 0, kTextAreaSize);
  active_book().stringxr = 0;
  std::memset(active_book().infoxrtbl, 0, sizeof active_book().infoxrtbl);
}

bool is_selection(char stat) {
  return stat == status::kSelected || stat == status::kSelectedWith || stat == status::kDestination;
}

std::string stored_text(const char* text, size_t size) {
  std::string t(text, strnlen(text, size));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

std::string stored_code(const option& rec) { return stored_text(rec.id, sizeof rec.id); }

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

QuoteEngine::QuoteEngine(size_t model_slots) : model_slots_(model_slots ? model_slots : 1) {}

QuoteEngine::~QuoteEngine() { close(); }

Problem QuoteEngine::open() {
  close();
  Problem why = open_catalogue();
  open_ = !why;
  if (why) close_catalogue();
  return why;
}

void QuoteEngine::close() {
  if (!open_) return;
  close_catalogue();
  open_ = false;
  open_file_ = -1;
  lists_.clear();
  models_.clear();
}

int QuoteEngine::make_file_number(const std::string& title) const {
  for (int k = 0; k < config.makefilecnt; ++k)
    if (same_name(config.makelst[k].title, title)) return k + 1;
  return 0;
}

bool QuoteEngine::use_make_file(int k, QuoteOutcome& o) {
  auto kept = lists_.find(k);
  if (kept != lists_.end()) {
    std::memcpy(active_catalogue().makelist, kept->second.makelist, sizeof active_catalogue().makelist);
    std::memcpy(active_catalogue().models, kept->second.models, sizeof active_catalogue().models);
    active_catalogue().makecnt = kept->second.makecnt;
    std::snprintf(active_catalogue().makefile, sizeof active_catalogue().makefile, "%s", make_file_name(k).c_str());
    return true;
  }
  open_make_file(k);
  open_file_ = k;
  if (!active_catalogue().makesfp) {
    open_file_ = -1;
    o = failed(QuoteOutcome::DataError, "make_file", "cannot open make file " + make_file_name(k));
    return false;
  }
  MakeFileLists& lists = lists_[k];
  std::memcpy(lists.makelist, active_catalogue().makelist, sizeof lists.makelist);
  std::memcpy(lists.models, active_catalogue().models, sizeof lists.models);
  lists.makecnt = active_catalogue().makecnt;
  return true;
}

bool QuoteEngine::use_model(int k, int make, int model, const std::string& name, QuoteOutcome& o) {
  for (auto it = models_.begin(); it != models_.end(); ++it) {
    if (it->make_file != k || it->model != model) continue;
    models_.splice(models_.begin(), models_, it);
    models_.front().restore();
    // As a reading would leave them: the vehicle's make and model are
    // named from these.
    active_catalogue().makexr = static_cast<int16_t>(make);
    active_catalogue().modelxr = static_cast<int16_t>(model);
    return true;
  }
  // Models whose data stands inside the make file are read from its open file.
  if (open_file_ != k) {
    open_make_file(k);
    open_file_ = active_catalogue().makesfp ? k : -1;
  }
  active_catalogue().makexr = static_cast<int16_t>(make);
  clear_stores();
  bool loaded = load_model(static_cast<int16_t>(model));
  forget_last_line();
  ++models_read_;
  if (!loaded) {
    o = failed(QuoteOutcome::DataError, "model", "NO INFORMATION FOR THIS MODEL (" + name + ")");
    return false;
  }
  if (models_.size() >= model_slots_) models_.pop_back();
  models_.emplace_front();
  models_.front().make_file = k;
  models_.front().model = model;
  models_.front().keep();
  return true;
}

void QuoteEngine::apply_selections(const QuoteRequest& q, QuoteOutcome& o) {
  const int first = active_book().base->stylecnt, end = records_in_use(*active_book().base);
  for (const std::string& code : q.selects) {
    int xr = find_code(code, first, end);
    std::vector<char> before;
    for (int i = 0; i < end; ++i) before.push_back(active_book().base->options[i].stat);
    std::optional<Refusal> refusal =
        xr < 0 ? Refusal{"no option carries this code", "", 0} : select_option(xr);
    if (refusal) {
      o.notices.push_back({QuoteNotice::Refused, code, refusal->reason,
                           xr < 0 ? '\0' : before[static_cast<size_t>(xr)], refusal->required,
                           refusal->required_class, ""});
      o.status = 1;
      continue;
    }
    for (int i = first; i < end; ++i) {
      const option& rec = active_book().base->options[i];
      if (i == xr || !is_selection(before[static_cast<size_t>(i)]) || is_selection(rec.stat)) continue;
      o.notices.push_back({QuoteNotice::Dropped, stored_code(rec),
                           std::string("dropped when ") + code + " was selected", rec.stat, "", 0, code});
    }
  }
}

QuoteOutcome QuoteEngine::price(const QuoteRequest& q) {
  QuoteOutcome o;
  if (!open_) {
    if (Problem why = open()) return failed(QuoteOutcome::DataError, "", *why);
  }
  if (q.make_file < 1 || q.make_file > config.makefilecnt)
    return failed(QuoteOutcome::NotFound, "make_file",
                  "the configuration names " + std::to_string(config.makefilecnt) + " make file" +
                      (config.makefilecnt == 1 ? "" : "s"));
  const int k = q.make_file - 1;
  switches.List = q.list_only ? 1 : 0;
  if (!use_make_file(k, o)) return o;
  price_mode.Dealer = q.list_only ? 1 : 0;
  int make = find_make_named(q.make);
  int model = make < 0 ? -1 : find_model_named(make, q.model);
  if (make < 0 || model < 0)
    return failed(QuoteOutcome::NotFound, make < 0 ? "make" : "model",
                  std::string("no ") + (make < 0 ? "make " + q.make : "model " + q.model) + " in " +
                      active_catalogue().makefile);
  if (!use_model(k, make, model, q.model, o)) return o;
  refresh_working_pricebook();
  int style = find_code(q.style, 0, active_book().base->stylecnt);
  if (style < 0)
    return failed(QuoteOutcome::NotFound, "style", q.style + ": no style carries this code", 1);
  select_style_headless(static_cast<int16_t>(style));
  apply_selections(q, o);
  return o;
}

void QuoteEngine::each_model(const std::function<void(const ListedModel&)>& visit) {
  if (!open_ && open()) return;
  for (int k = 0; k < config.makefilecnt; ++k) {
    QuoteOutcome o;
    if (!use_make_file(k, o)) continue;
    const MakeFileLists lists = lists_[k];
    for (int make = 0; make < lists.makecnt && make < kMaxMakes; ++make) {
      const makeinfo& m = lists.makelist[make];
      for (int j = m.modxr; j < m.modxr + m.modcnt && j < kMaxModels; ++j) {
        ListedModel listed{k + 1, stored_text(m.make, sizeof m.make),
                           stored_text(lists.models[j].model, sizeof lists.models[j].model), false, {}};
        active_catalogue().makexr = static_cast<int16_t>(make);
        listed.loaded = use_model(k, make, j, listed.model, o);
        active_catalogue().modelxr = static_cast<int16_t>(j);
        for (int s = 0; listed.loaded && s < active_book().base2->stylecnt && s < kMaxRecords; ++s)
          listed.styles.push_back(stored_code(active_book().base2->options[s]));
        visit(listed);
      }
    }
  }
}

std::vector<ListedModel> QuoteEngine::listing() {
  std::vector<ListedModel> models;
  each_model([&](const ListedModel& m) { models.push_back(m); });
  return models;
}

void report_outcome(const QuoteOutcome& o, FILE* err, const char* command) {
  if (!o.priced()) {
    std::fprintf(err, "pricedesk-data %s: %s\n", command, o.error.c_str());
    return;
  }
  for (const QuoteNotice& n : o.notices)
    if (n.kind == QuoteNotice::Refused)
      std::fprintf(err, "pricedesk-data %s: %s: not selected: %s\n", command, n.code.c_str(),
                   n.reason.c_str());
}

int with_priced(const QuoteRequest& q, FILE* err, const char* command,
                const std::function<void(const QuoteOutcome&)>& use) {
  if (Problem why = enter_data_dir(q.dir)) {
    std::fprintf(err, "pricedesk-data %s: %s\n", command, why->c_str());
    return 2;
  }
  start_headless();
  switches.debug = 0;
  switches.List = q.list_only ? 1 : 0;
  QuoteEngine engine;
  QuoteOutcome o = engine.price(q);
  use(o);
  engine.close();
  stop_headless();
  return o.status;
}

}  // namespace pricedesk::tools
