/*
 * Drives the pricing engine without screens, so that quote tests start from a known build. A test
 * first opens the copied catalogue, which begins the run; build then looks a model up by name,
 * loads it, chooses a style and applies the options, logging each step. The work goes through the
 * globals config, catalogue, book and buildlog, so a new build replaces the one before. TearDown
 * ends a run that is still open.
 */
#include "support/quotes_fixture.h"

#include <cctype>
#include <cstring>
#include <filesystem>

#include "catalogue/makescreen.h"
#include "catalogue/pricedriver.h"
#include "engine/catalogue.h"
#include "engine/makefile.h"
#include "engine/modelload.h"
#include "platform/dosfile.h"
#include "pricebook/builders.h"
#include "pricebook/pricebook.h"
#include "selection/buildlog.h"
#include "selection/stylelist.h"
#include "shell/config.h"
#include "shell/state.h"

namespace fs = std::filesystem;

namespace pricedesk::test {

std::string test_name(const char* what) {
  std::string out;
  bool up = true;
  for (const char* p = what; *p; ++p) {
    if (*p == ' ' || *p == '\'') {
      up = true;
      continue;
    }
    // Blanks and apostrophes are dropped and the letter after them raised, so "dealer's cost"
    // becomes DealerSCost.
    out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
    up = false;
  }
  return out;
}

void QuotesTest::SetUp() {
  ProgramTest::SetUp();
  ::unsetenv("PRICEDESK_QUOTES");
}

void QuotesTest::TearDown() {
  end_run();
  keyboard_set_source(&keys_);
  ProgramTest::TearDown();
}

void QuotesTest::open_bundled_catalogue() {
  fs::copy(PRICEDESK_DATA, dir(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  ConfigScan scan;
  ASSERT_TRUE(load_config(config, scan));
  ASSERT_EQ(begin_pricing_run(), 1);
  run_begun_ = true;
}

// Points the global catalogue at one make file, closing the one still open first so that its
// handle is not lost.
static void open_entry(int entry) {
  if (catalogue.makesfp) {
    dos_close(catalogue.makesfp);
    catalogue.makesfp = nullptr;
  }
  catalogue.detmake_opt = static_cast<int16_t>(entry);
  build_makefile_name(config, catalogue.detmake_opt, catalogue.makefile, sizeof catalogue.makefile);
  makeinit(book, catalogue, config);
}

std::vector<ModelRef> QuotesTest::every_model() {
  std::vector<ModelRef> out;
  for (int e = 0; e < config.makefilecnt; ++e) {
    open_entry(e);
    for (int m = 0; m < catalogue.makecnt; ++m) {
      const makeinfo& mk = catalogue.makelist[m];
      // modxr is the make's first index in the shared model list: modxr 3 with modcnt 2 gives
      // models 3 and 4.
      for (int j = mk.modxr; j < mk.modxr + mk.modcnt; ++j)
        out.push_back({e, m, j, std::string(mk.make) + " " + catalogue.models[j].model});
    }
  }
  return out;
}

bool QuotesTest::load(const ModelRef& m) {
  // The make and model numbers of a ModelRef count within its own make file, and every_model
  // leaves the last one open, so the entry is opened again here.
  open_entry(m.entry);
  catalogue.makexr = static_cast<int16_t>(m.make);
  return load_model(book, catalogue, config, static_cast<int16_t>(m.model));
}

void QuotesTest::build(const char* model, const char* style, std::vector<const char*> selects) {
  ModelRef found{-1, -1, -1, model};
  for (const ModelRef& m : every_model())
    if (m.name.size() >= std::strlen(model) &&
        m.name.compare(m.name.size() - std::strlen(model), std::string::npos, model) == 0)
      found = m;
  ASSERT_GE(found.entry, 0) << model;
  ASSERT_TRUE(load(found)) << model;
  refresh_working_pricebook(book);
  start_build_log();
  BuildAction s;
  if (style) bldid(style, s.code);
  s.ref = -1;
  // Styles fill the records below stylecnt and options those from stylecnt up to optcnt, hence the
  // different search ranges here and below.
  int16_t sx = style ? find_action_record(*book.base, s, 0, book.base->stylecnt) : int16_t{0};
  ASSERT_GE(sx, 0) << style;
  select_style_headless(*book.base, sx);
  for (const char* code : selects) {
    BuildAction a;
    bldid(code, a.code);
    int16_t xr = find_action_record(*book.base, a, book.base->stylecnt, book.base->optcnt);
    ASSERT_GE(xr, 0) << code;
    a = make_action(*book.base, 'A', xr);
    ActionOutcome outcome = apply_action_at(*book.base, xr, a);
    ASSERT_NE(outcome, ActionOutcome::not_a_step) << code;
    // A refused step is logged as well, with its mark, so the log holds one action for each code
    // in selects.
    a.refused = outcome == ActionOutcome::refused;
    record_action(a);
  }
}

void QuotesTest::build_arden() {
  // A failed ASSERT returns only from the function it stands in; this wrapper stops the caller
  // too.
  ASSERT_NO_FATAL_FAILURE(build("Arden", nullptr, {"PKG1", "ENG2"}));
  for (const BuildAction& a : buildlog.actions) ASSERT_FALSE(a.refused) << a.code;
}

void QuotesTest::build_wagon_with_rack_refused() {
  QuietNotices quiet;
  ASSERT_NO_FATAL_FAILURE(build("Corsa Wagon", "CW5", {"SUNRF", "RACK"}));
  ASSERT_EQ(buildlog.actions.size(), 2u);
  ASSERT_FALSE(buildlog.actions[0].refused);
  ASSERT_TRUE(buildlog.actions[1].refused);
}

void QuotesTest::let_rack_through() {
  std::string style = read_file("styles/TOLCORSAWS");
  size_t at = style.find(" excl ; e ; RACK;");
  ASSERT_NE(at, std::string::npos);
  // Erases through the line's end, newline included: a match at 100 with the newline at 117
  // removes 18 characters.
  write_file("styles/TOLCORSAWS", style.erase(at, style.find('\n', at) + 1 - at));
}

void QuotesTest::open_and_build_arden() {
  open_bundled_catalogue();
  QuietNotices quiet;
  build_arden();
}

void QuotesTest::end_run() {
  // The flag lets a test end the run itself and TearDown call this again without ending it twice.
  if (run_begun_) end_pricing_run();
  run_begun_ = false;
}

}  // namespace pricedesk::test
