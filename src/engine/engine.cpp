/*
 * Carries one engine from opening to a priced build. Opening loads the configuration and universal
 * texts and allocates the stores; a make file then fills the lists, and a model reading or a kept
 * model supplies base2, the price book as loaded. A build refreshes base, the working book, and
 * its steps change base alone, so the next build starts from the same model. Two flags follow
 * this: stores_clear_ saves clearing stores that are still zero, and option_codes_built_ tells
 * whether the code index fits the model in base2.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cstring>

#include "engine/makefile.h"
#include "engine/modelload.h"
#include "engine/optionrules.h"
#include "engine/summary.h"
#include "engine/univfile.h"
#include "pricebook/builders.h"
#include "shell/config.h"
#include "shell/state.h"

namespace pricedesk {

namespace {

// A report about a line is made while the line is read; afterwards the
// last line names nothing.
void forget_line() { fgetl_last = LastLine{}; }

}  // namespace

PricingEngine::PricingEngine() : book_(&own_.book), catalogue_(&own_.catalogue), config_(&own_.config) {}

PricingEngine::PricingEngine(PriceBookState& book, CatalogueState& catalogue, Config& config)
    : book_(&book), catalogue_(&catalogue), config_(&config) {}

PricingEngine::~PricingEngine() { close(); }

// The copy works on own_ even when other works on state kept elsewhere, so the two never share a
// working book. stores_clear_ is not copied and starts false, because the new blocks receive the
// other engine's contents.
PricingEngine::PricingEngine(const PricingEngine& other)
    : own_{{}, *other.catalogue_, *other.config_},
      book_(&own_.book),
      catalogue_(&own_.catalogue),
      config_(&own_.config),
      option_codes_(other.option_codes_),
      option_codes_built_(other.option_codes_built_),
      open_(other.open_) {
  // Copying the catalogue brought the open file's pointer along; if it stayed, both engines would
  // close the same file.
  catalogue_->makesfp = nullptr;
  const PriceBookState& from = *other.book_;
  PriceBookState& to = *book_;
  if (from.base) to.base_block = std::make_unique<bigbuf>(*from.base);
  if (from.base2) to.base2_block = std::make_unique<bigbuf>(*from.base2);
  if (from.stringpt) {
    to.text_block = std::make_unique<char[]>(kTextAreaSize);
    std::copy_n(from.stringpt, kTextAreaSize, to.text_block.get());
  }
  // The working pointers must name the copy's own blocks, not those of from, which may be released
  // first. A block that from lacks gives a null pointer here.
  to.base = to.base_block.get();
  to.base2 = to.base2_block.get();
  to.stringpt = to.text_block.get();
  to.stringxr = from.stringxr;
  to.univ_block = from.univ_block;
  to.univdata = from.univdata;
  std::copy(std::begin(from.univpt), std::end(from.univpt), to.univpt);
  to.univdataflg = from.univdataflg;
  to.list_only = from.list_only;
  std::copy(std::begin(from.infoxrtbl), std::end(from.infoxrtbl), to.infoxrtbl);
  std::copy(std::begin(from.infopos), std::end(from.infopos), to.infopos);
  std::copy(std::begin(from.recordpos), std::end(from.recordpos), to.recordpos);
  to.stylefpt = from.stylefpt;
  to.fullpos = from.fullpos;
  to.ie_refused = from.ie_refused;
}

Problem PricingEngine::open() {
  close();
  ConfigScan scan;
  bool read = load_config(*config_, scan);
  forget_line();
  if (!read) return std::string("cannot open ") + config_->conffile;
  return open_configured();
}

Problem PricingEngine::open_configured() {
  bool univ = load_univfile(*book_, *catalogue_, *config_);
  forget_line();
  Problem why;
  if (!univ)
    why = std::string("cannot load ") + catalogue_->optionfile;
  else if (!alloc_pricebooks(*book_))
    why = "out of memory";
  // Marked open before the outcome is examined, because close() does nothing on an engine that is
  // not open: after a failure it still has to give back whatever was loaded or allocated.
  open_ = true;
  stores_clear_ = !why;
  if (why) close();
  return why;
}

void PricingEngine::close() {
  // Makes a second close harmless; open() and the destructor call it without asking whether
  // anything is open.
  if (!open_) return;
  if (catalogue_->makesfp) {
    dos_close(catalogue_->makesfp);
    catalogue_->makesfp = nullptr;
  }
  forget_line();
  release_pricebooks(*book_);
  release_univdata(*book_);
  open_ = false;
}

int PricingEngine::read_make_file(int k) {
  // makeinit takes the file's name from the catalogue, so the name has to be built first.
  build_makefile_name(*config_, static_cast<int16_t>(k), catalogue_->makefile, sizeof catalogue_->makefile);
  int n = makeinit(*book_, *catalogue_, *config_);
  forget_line();
  return n;
}

bool PricingEngine::read_model(int make, int model) {
  catalogue_->makexr = static_cast<int16_t>(make);
  clear_stores();
  bool loaded = pricedesk::load_model(*book_, *catalogue_, *config_, static_cast<int16_t>(model));
  forget_line();
  // Dropped even when the reading failed: an index built from the previous model could name the
  // wrong records.
  option_codes_built_ = false;
  return loaded;
}

void PricingEngine::clear_stores() {
  if (!stores_clear_) {  // as allocated, they are zero already
    *book_->base = bigbuf{};
    std::fill_n(book_->stringpt, kTextAreaSize, '\0');
  }
  // The caller is about to fill the stores, so the flag falls here and the next call clears them
  // in full.
  stores_clear_ = false;
  book_->stringxr = 0;
  std::fill(std::begin(book_->infoxrtbl), std::end(book_->infoxrtbl), int16_t{0});
}

void PricingEngine::keep_model(LoadedModel& m) {
  // Builds the index now if it was not yet needed, so that use_model can hand it back without
  // building it again.
  m.option_codes = option_codes();
  m.loaded = *book_->base2;
  // stringxr serves as the length of the text in use. A negative value keeps nothing and one
  // beyond the area is cut to its size; with 1200 in a larger area, 1200 bytes are kept and
  // use_model fills the rest with zeros.
  const size_t used = std::clamp<size_t>(static_cast<size_t>(std::max<int16_t>(book_->stringxr, 0)), 0,
                                         kTextAreaSize);
  m.text.assign(book_->stringpt, used);
  m.stringxr = book_->stringxr;
  std::copy(std::begin(book_->infoxrtbl), std::end(book_->infoxrtbl), m.info);
}

// Replaces the book as loaded but leaves the working book alone, so choose_style or try_build must
// follow before the build is read.
void PricingEngine::use_model(const LoadedModel& m, int make, int model) {
  stores_clear_ = false;
  *book_->base2 = m.loaded;
  std::copy(m.text.begin(), m.text.end(), book_->stringpt);
  std::fill(book_->stringpt + m.text.size(), book_->stringpt + kTextAreaSize, '\0');
  book_->stringxr = m.stringxr;
  std::copy(std::begin(m.info), std::end(m.info), book_->infoxrtbl);
  // As a reading would leave them: the vehicle's make and model are named
  // from these.
  catalogue_->makexr = static_cast<int16_t>(make);
  catalogue_->modelxr = static_cast<int16_t>(model);
  option_codes_ = m.option_codes;
  option_codes_built_ = true;
}

const CodeIndex& PricingEngine::option_codes() {
  if (!option_codes_built_) {
    const bigbuf& b = *book_->base2;
    // Styles fill the records below stylecnt, so indexing starts there and a style's code is never
    // found as an option.
    option_codes_.build(b, b.stylecnt, records_in_use(b));
    option_codes_built_ = true;
  }
  return option_codes_;
}

void PricingEngine::choose_style(int16_t style) {
  stores_clear_ = false;
  // The refresh discards the steps of the build before; done after the choice, it would discard
  // the chosen style too.
  refresh_working_pricebook(*book_);
  select_style_headless(*book_->base, style);
}

StepOutcome PricingEngine::take(int16_t xr, const BuildAction& a) {
  stores_clear_ = false;
  return take_step(*book_->base, xr, a);
}

StepOutcome PricingEngine::type_price(int16_t xr, char kind, const std::optional<std::string>& typed) {
  stores_clear_ = false;
  const option* rec = record_in(*book_->base, static_cast<unsigned>(xr));
  StepOutcome o;
  if (!rec) {
    o.kind = StepOutcome::NoRecord;
    return o;
  }
  if (typed) return take(xr, make_action(*book_->base, kind, xr, typed->c_str()));
  // Without a typed price nothing is changed: status and now both carry the present letter, and
  // the record's own figures go back for the question to the user.
  o.kind = StepOutcome::NeedsPrice;
  o.record = xr;
  o.status = o.now = rec->stat;
  o.invoice = rec->discost;
  o.list = rec->dislist;
  o.ratio = rec->costper;
  return o;
}

StepOutcome PricingEngine::take_named(const BuildAction& a) {
  const bigbuf& b = *book_->base;
  const bool on_style = a.kind == 'L';
  // The kind picks the range searched, so a style and an option with the same code are not
  // confused. With 4 styles and 60 records in use, 'L' searches from 0 to 4 and the other kinds
  // from 4 to 60.
  const int16_t xr =
      find_action_record(b, a, on_style ? int16_t{0} : b.stylecnt, on_style ? b.stylecnt : records_in_use(b));
  if (xr >= 0) return take(xr, a);
  StepOutcome none;
  none.kind = StepOutcome::NoRecord;
  return none;
}

PricingEngine::BuildResult PricingEngine::try_build(int16_t style, const std::vector<BuildAction>& steps) {
  stores_clear_ = false;
  refresh_working_pricebook(*book_);
  BuildResult r;
  // The style list's typed prices are taken before its Enter chooses the
  // style, as on the screen.
  size_t k = 0;
  // k carries over from this loop to the next, so each step is taken once. For the kinds L, L, P
  // it stops at 2, the style is chosen, and the second loop takes only the P. A step that names no
  // record still adds its NoRecord outcome, which keeps r.steps parallel to steps.
  for (; k < steps.size() && steps[k].kind == 'L'; ++k) r.steps.push_back(take_named(steps[k]));
  select_style_headless(*book_->base, style);
  for (; k < steps.size(); ++k) r.steps.push_back(take_named(steps[k]));
  const bigbuf& b = *book_->base;
  // Styles are included, so the letter at position i belongs to record i.
  for (int16_t i = 0; i < records_in_use(b); ++i) r.statuses += b.options[i].stat;
  r.options_invoice = b.optcost;
  r.options_list = b.optlist;
  r.list_total = summary_list_total(*book_, b.selstyxr);
  return r;
}

namespace {

// The record of code among [from, to) of b, by its seven characters as the
// records store them; -1 when none.  The styles are few: they are walked.
int16_t stored_among(const bigbuf& b, int from, int to, const char* id) {
  for (int i = from; i < to && i < kMaxRecords; ++i)
    if (std::strncmp(b.options[i].id, id, 7) == 0) return static_cast<int16_t>(i);
  return -1;
}

}  // namespace

CodeMatch PricingEngine::match_style(const std::string& code) {
  const bigbuf& b = *book_->base2;
  char id[8];
  bldid(code.c_str(), id);
  CodeMatch m;
  // The exact stored code is tried first, so it wins over records that merely look alike on the
  // screens.
  m.record = stored_among(b, 0, b.stylecnt, id);
  if (m.record >= 0) return m;
  return match_code(b, 0, b.stylecnt, code, "?");
}

CodeMatch PricingEngine::match_option(const std::string& code) {
  const bigbuf& b = *book_->base2;
  char id[8];
  bldid(code.c_str(), id);
  CodeMatch m;
  // Same order as for styles, but through the index, as options are many. The hidden leaders
  // differ as well: '#' and 'i' hide an option's code, not a style's.
  m.record = option_codes().find(b, id);
  if (m.record >= 0) return m;
  return match_code(b, b.stylecnt, records_in_use(b), code, "#i?");
}

long PricingEngine::list_total() {
  return summary_list_total(*book_, book_->base->selstyxr);
}

void PricingEngine::write_printout(FILE* out, int16_t form, bool show_all) {
  print_summary(*book_, out, form, show_all);
}

}  // namespace pricedesk
