// A test whose data readers' debug reports (data problems and load
// figures) are collected instead of shown in the message box; every other
// notice is shown as the program shows it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "shell/notices.h"
#include "support/harness.h"

namespace pricedesk::test {

using Diagnostics = std::vector<std::pair<std::string, std::string>>;

inline Diagnostics& collected() {
  static Diagnostics d;
  return d;
}

class DebugReports : public NoticeSink {
 public:
  void take(const Notice& n) override {
    if (n.kind != NoticeKind::DataProblem && n.kind != NoticeKind::LoadFigures) {
      show_notice(n);
      return;
    }
    collected().emplace_back(n.line1 ? n.line1 : "", n.line2 ? n.line2 : "");
  }
};

class CollectingTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    collected().clear();
    set_notice_sink(&reports_);
  }
  void TearDown() override {
    set_notice_sink(nullptr);
    ProgramTest::TearDown();
  }
  const Diagnostics& diags() { return collected(); }
  DebugReports reports_;
  bool diag_has(const std::string& part) {
    for (auto& [l1, l2] : collected())
      if (l1.find(part) != std::string::npos || l2.find(part) != std::string::npos) return true;
    return false;
  }
};

}  // namespace pricedesk::test
