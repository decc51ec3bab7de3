// The pricing engine as a value: one object holds a loaded catalogue and a
// build (the price books, the text stores, the catalogue lists and the
// positions the readers found), so that several of them live at once, each
// on the thread that uses it, with no lock.
//
// The engine's code works on the state it is handed; an engine holds its
// own, or (the screens' one engine) the screens' globals `book`,
// `catalogue` and `config`, which only the screen folders name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/buildsteps.h"
#include "engine/catalogue.h"
#include "engine/lookup.h"
#include "pricebook/pricebook.h"
#include "shell/problem.h"
#include "shell/state.h"

namespace pricedesk {

class PricingEngine {
 public:
  // An engine with state of its own, empty until opened.
  PricingEngine();
  // An engine on state kept elsewhere, which outlives it: the screens' one
  // engine works on the price books, lists and configuration the screens
  // have always kept.  Closing it gives back what was opened on that state.
  PricingEngine(PriceBookState& book, CatalogueState& catalogue, Config& config);
  ~PricingEngine();
  // A what-if: the same configuration and catalogue lists, the same model
  // and the same build,
  // the price books and text area copied (the universal texts are shared,
  // and never written once loaded).  The copy does not own the open make
  // file: it prices, it does not read models.
  PricingEngine(const PricingEngine& other);
  PricingEngine& operator=(const PricingEngine&) = delete;

  // Reads the configuration and the universal option file of the current
  // directory and allocates the price books.  Why not, when that fails.
  Problem open();
  // The same with the configuration already read (by a caller that reports
  // on it line by line): the universal option file and the price books.
  Problem open_configured();
  // Gives back the price books, the universal texts and the open make file.
  void close();
  bool is_open() const { return open_; }

  // Reads the lists of make-file entry k of the configuration (from 0);
  // the file stays open for the models whose data stands inside it.  The
  // result of the make file reader: the number of makes, 0 when it could
  // not be read.
  int read_make_file(int k);
  // Reads model `model` (an index of the lists) of make `make` into the
  // price book as loaded; false when its data cannot be found.
  bool read_model(int make, int model);

  // A model as its reading left the price book and the text stores, so that
  // a later build starts from exactly what a first reading gives; kept by
  // the caller (a cache) and given back with use_model.
  struct LoadedModel {
    bigbuf loaded;  // written whole by keep_model: not cleared first
    std::string text;  // the text area up to its first free byte
    int16_t stringxr = 0;
    int16_t info[kInfoTableSize] = {};
    CodeIndex option_codes;  // the index of its options' codes
    // The memory it holds, for a cache bounded by memory.
    size_t bytes() const { return sizeof(LoadedModel) + text.capacity(); }
  };
  void keep_model(LoadedModel& into);
  // The price book as loaded and the text stores from m; make and model
  // name it in the lists.
  void use_model(const LoadedModel& m, int make, int model);
  // Empties the price books and text stores, as a fresh run leaves them,
  // so that a reading depends on no model read before it.
  void clear_stores();

  // A build from the model as loaded: the working price book afresh, then
  // style `style` chosen as the style list's Enter chooses it.
  void choose_style(int16_t style);
  // One step on the build; see take_step.
  StepOutcome take(int16_t xr, const BuildAction& a);
  // A typed list price for record xr (kind 'P' an option's, 'L' a style's):
  // without the text, NeedsPrice with the record's prices and ratio, for
  // the caller to ask; with it, the step taken.
  StepOutcome type_price(int16_t xr, char kind, const std::optional<std::string>& typed);

  // Step a on the record it names (its code and number, as
  // find_action_record finds it: among the styles for a style's typed
  // price 'L', else among the options); NoRecord when none does.
  StepOutcome take_named(const BuildAction& a);

  // The build of `other`, an engine on the same model (a copy of this one,
  // or this one a copy of it): the working price book only, for starting
  // what-if after what-if from one build without a copy of the whole
  // engine each time.
  void copy_build_from(const PricingEngine& other) {
    stores_clear_ = false;
    *book_->base = *other.book_->base;
  }

  // What a build came to: each step's outcome, every record's status
  // letter in record order, and the summary's figures.
  struct BuildResult {
    std::vector<StepOutcome> steps;
    std::string statuses;
    int32_t options_invoice = 0, options_list = 0;
    long list_total = 0;
  };
  // A fresh build of style `style`: the style's typed prices ('L' steps,
  // which come first) taken, the style chosen as the style list chooses it,
  // then each other step taken in order as take_named takes it.  For
  // trying what-ifs: on a copy, the build copied from stays as it is.
  BuildResult try_build(int16_t style, const std::vector<BuildAction>& steps);

  // The record a typed code names among the styles (or the options) of
  // the model: its stored code (the options' by the code index), else as match_code
  // (engine/lookup.h) finds it, as the screens show it and in any case.
  CodeMatch match_style(const std::string& code);
  CodeMatch match_option(const std::string& code);

  // The summary's list TOTAL and the printout of form 1..3.
  long list_total();
  void write_printout(FILE* out, int16_t form, bool show_all);

  PriceBookState& book() {
    stores_clear_ = false;  // the caller may write them
    return *book_;
  }
  CatalogueState& catalogue() { return *catalogue_; }
  Config& config() { return *config_; }
  const PriceBookState& book() const { return *book_; }
  const CatalogueState& catalogue() const { return *catalogue_; }
  const Config& config() const { return *config_; }
  const bigbuf& build() const { return *book_->base; }
  const bigbuf& as_loaded() const { return *book_->base2; }

 private:
  // The index of the options' codes of the model in the price books, built
  // when first asked for (a model read for a single request with no
  // selection is never indexed) and kept with the model.
  const CodeIndex& option_codes();

  // The state an engine of its own holds, unused by one on state kept
  // elsewhere.  Held in the engine, not on the heap: zeroed in place it
  // costs a tenth of a zeroed allocation, once a quote.
  struct OwnState {
    PriceBookState book;
    CatalogueState catalogue;
    Config config;
  };
  OwnState own_;
  PriceBookState* book_;
  CatalogueState* catalogue_;
  Config* config_;
  CodeIndex option_codes_;
  bool option_codes_built_ = false;
  bool open_ = false;
  // The price books and text stores are as allocated, all zero: a first
  // reading need not clear them again.
  bool stores_clear_ = false;
};

}  // namespace pricedesk
