// A test whose data readers' debug reports are collected instead of shown
// in the message box.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "shell/diagnostics.h"
#include "support/harness.h"

namespace pricedesk::test {

using Diagnostics = std::vector<std::pair<std::string, std::string>>;

inline Diagnostics& collected() {
  static Diagnostics d;
  return d;
}

inline void collect(const char* line1, const char* line2) {
  collected().emplace_back(line1 ? line1 : "", line2 ? line2 : "");
}

class CollectingTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    collected().clear();
    set_diagnostic_sink(collect);
  }
  void TearDown() override {
    set_diagnostic_sink(nullptr);
    ProgramTest::TearDown();
  }
  const Diagnostics& diags() { return collected(); }
  bool diag_has(const std::string& part) {
    for (auto& [l1, l2] : collected())
      if (l1.find(part) != std::string::npos || l2.find(part) != std::string::npos) return true;
    return false;
  }
};

}  // namespace pricedesk::test
