// Test support for saved quotes: the bundled catalogue copied into the
// test's directory and opened as a pricing run, every model of it, and a
// notice sink that takes a test build's message boxes.
#pragma once

#include <string>
#include <vector>

#include "shell/notices.h"
#include "support/harness.h"

namespace pricedesk::test {

struct ModelRef {
  int entry, make, model;
  std::string name;  // "Make Model", for failure messages
};

// "style list price raised" as a test's name: StyleListPriceRaised.
std::string test_name(const char* what);

// For its scope, the notices of a build a test makes (a refused step's box)
// are taken by no one; the sink set before comes back after.
class QuietNotices : public NoticeSink {
 public:
  void take(const Notice&) override {}

 private:
  ScopedNoticeSink routed_{this};
};

class QuotesTest : public ProgramTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Copies data/ here, reads its configuration and begins a pricing run.
  void open_bundled_catalogue();
  // Every model of every make file of the configuration.
  std::vector<ModelRef> every_model();
  // Opens make-file entry m.entry and loads the model.
  bool load(const ModelRef& m);
  // open_bundled_catalogue and build_arden, with every notice on the way
  // taken quietly.
  void open_and_build_arden();
  // Loads the bundled Arden and builds it: its first style, PKG1 and ENG2
  // selected.  The build is then the working price book and the log.
  void build_arden();
  // Loads the bundled model whose name ends with model, chooses its style
  // (the first when null) and selects each code as Ins does, keeping the
  // steps in the build's log as the options screen does.
  void build(const char* model, const char* style, std::vector<const char*> selects);
  // The Corsa Wagon CW5 with SUNRF, then RACK, which SUNRF excludes:
  // the second step is refused.
  void build_wagon_with_rack_refused();
  // Takes the exclusion of RACK out of the copied Corsa Wagon style file.
  void let_rack_through();
  // Ends the pricing run (the data tool begins its own).
  void end_run();
  bool run_begun_ = false;
};

}  // namespace pricedesk::test
