// The pricing engine behind quote, its batch mode and the server: the
// catalogue opened once, make files and models kept after their first
// reading, and one vehicle priced per request with what the rules refused
// or dropped on the way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/engine.h"
#include "lib/quote_session.h"
#include "shell/notices.h"
#include "pricebook/pricebook.h"

namespace pricedesk::tools {

// What the rules said about one selection of a request.
struct QuoteNotice {
  enum Kind { Refused, Dropped };
  Kind kind = Refused;
  std::string code;    // the selection refused, or the option dropped
  std::string reason;  // as quote reports it
  char status = 0;     // the record's status at the time (0: no such record)
  std::string required;     // the code a requirement names, when it names one
  char required_class = 0;  // the class a requirement names, when it names one
  std::string by;           // for a dropped option: the selection that dropped it
};

struct QuoteOutcome {
  // Why a request could not be priced.
  enum Problem { None, BadRequest, NotFound, DataError };
  Problem problem = None;
  std::string field;  // the request field the problem concerns
  std::string error;  // the message, empty when priced
  int status = 0;     // the exit status quote gives
  std::vector<QuoteNotice> notices;
  bool priced() const { return problem == None; }
};

// One model of the catalogue, with the codes of its styles.
struct ListedModel {
  int make_file = 0;  // from 1
  std::string make, model;
  bool loaded = false;  // its data was found
  std::vector<std::string> styles;
};

// A request priced on a PricingEngine of its own: the catalogue opened
// once, make files' lists and models kept after their first reading.  What
// it priced is read from engine().  Several on several threads share
// nothing; on a thread other than its maker's, hold an InUse of it while
// pricing, for its notice sink.
class QuoteEngine {
 public:
  // The models kept take at most this much memory; the least recently used
  // goes first.  The default holds some thousands of models.
  static constexpr size_t kDefaultModelMemory = size_t{64} << 20;
  explicit QuoteEngine(size_t model_memory = kDefaultModelMemory);
  ~QuoteEngine();
  QuoteEngine(const QuoteEngine&) = delete;
  QuoteEngine& operator=(const QuoteEngine&) = delete;

  // Reads the configuration and the universal option file of the current
  // directory (headless already).  Why not, when that fails.
  Problem open();
  void close();
  // Prices q; on success the working price book holds the vehicle, ready
  // for the printout or its JSON encoding.
  QuoteOutcome price(const QuoteRequest& q);
  // The configuration entry (from 1) with this title, case not mattering;
  // 0 when there is none.
  int make_file_number(const std::string& title);
  // Every model of every make file, in the order of the lists.
  std::vector<ListedModel> listing();
  // Calls visit for every model in that order, with the make file's lists
  // in engine().catalogue() and, when the model was found, the price book
  // as loaded holding it (engine().catalogue().modelxr is the model).
  void each_model(const std::function<void(const ListedModel&)>& visit);
  // Models read from their files so far (cache misses).
  long models_read() const { return models_read_; }
  // The engine it prices on.
  PricingEngine& engine() { return engine_; }

  // The notice sink that was set when the engine was made, on this thread
  // while an InUse lives: what the rules say while it prices goes where its
  // maker wanted, whichever thread prices.
  class InUse {
   public:
    explicit InUse(QuoteEngine& e) : sink_(e.sink_) {}

   private:
    ScopedNoticeSink sink_;
  };

 private:
  // The lists of one make file, kept by value.
  struct MakeFileLists {
    makeinfo makelist[kMaxMakes];
    int16_t makecnt;
    modellist models[kMaxModels];
  };
  struct KeptModel {
    // Not value-initialised: keep_model writes the model whole, and
    // zeroing it first would be a fifth of what keeping it costs.
    KeptModel() {}
    int make_file = -1, model = -1;
    PricingEngine::LoadedModel loaded;
  };

  bool use_make_file(int k, QuoteOutcome& o);
  bool use_model(int k, int make, int model, const std::string& name, QuoteOutcome& o);
  void keep(int k, int model);
  void apply_selections(const QuoteRequest& q, QuoteOutcome& o);

  PricingEngine engine_;
  NoticeSink* sink_ = notice_sink();
  int open_file_ = -1;  // the make file the engine holds open
  std::map<int, MakeFileLists> lists_;
  std::list<KeptModel> models_;  // most recently used first
  // Where each kept model stands in models_, by make file and model: a
  // walk down the list touched every kept model's memory per request.
  std::map<std::pair<int, int>, std::list<KeptModel>::iterator> kept_at_;
  size_t model_memory_, models_bytes_ = 0;
  long models_read_ = 0;
};

// Reports on err, as "pricedesk-data COMMAND: ...", why o could not be
// priced, or which selections the rules refused and which options a later
// selection dropped.
void report_outcome(const QuoteOutcome& o, FILE* err, const char* command);

// The one way the commands price a vehicle: enters q.dir, prices q headless
// with an engine of its own and hands the outcome and the engine to use
// while the engine's build still holds the vehicle.  Returns the outcome's exit status
// (2 when the folder cannot be entered).
int with_priced(const QuoteRequest& q, FILE* err, const char* command,
                const std::function<void(const QuoteOutcome&, PricingEngine&)>& use);

}  // namespace pricedesk::tools
