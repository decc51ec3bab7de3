// Scenario runner of the rule and pricing tables: a style-file fixture is
// loaded, a style chosen, and a list of user actions is played, each
// followed by the pricing pass, as the options screen does; after every
// step the statuses, REL figures, shown prices, totals and any message the
// step showed are compared with the hand-worked figures of the row.
#pragma once

#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "shell/notices.h"
#include "support/harness.h"

namespace pricedesk::test {

struct RuleStep {
  // 'A' select, 'D' deselect, 'e'/'i'/'s' set by hand (Alt-E/I/S),
  // 'P' override the list price with `typed` (Alt-P), 'R' recompute only,
  // '-' nothing (the state right after the style was chosen).
  char act;
  const char* code;
  const char* typed;
  const char* stats;     // the option records' statuses, in record order
  const char* reflines;  // "CODE=n ..." for every record whose refline is not 0
  const char* prices;    // "CODE=discost/dislist ..." for the records to check
  int32_t optcost, optlist;
  int16_t shcost, shlist;
  const char* message;   // what the step showed ("" for nothing)
};

struct RuleScenario {
  const char* name;
  const char* fixture;  // under tests/fixtures/rules/
  int16_t style;
  std::vector<RuleStep> steps;
};

inline void PrintTo(const RuleScenario& scenario, std::ostream* os) { *os << scenario.name; }

// Notes the text of every notice the rules give (the requirement failure,
// or the message box's first line) instead of showing it.  The keys of a
// price entry are typed from `keys`, after the entry's type-ahead flush.
class MessageRecorder : public NoticeSink {
 public:
  void take(const Notice& notice) override;
  void type(const std::string& text) {
    keys.push(ScriptedKeys::kFlushBarrier);
    keys.push_text(text.c_str());
  }
  std::string take_messages();
  ScriptedKeys keys;

 private:
  std::string messages_;
};

// Plays a key script and keeps the screen as it was each time a key was
// read, so that a test can look at a box the code removes again.
class ScreenShotKeys : public KeySource {
 public:
  explicit ScreenShotKeys(std::vector<int> keys) : keys_(keys.begin(), keys.end()) {}
  int next_key() override;
  bool key_waiting() override { return !keys_.empty(); }
  void flush() override { ++flushes; }
  size_t shots() const { return shots_.size(); }
  std::string text(size_t shot, int row, int col, int length) const;
  uint8_t attr(size_t shot, int row, int col) const;
  unsigned char chr(size_t shot, int row, int col) const;
  int hidden(size_t shot) const { return hidden_.at(shot); }
  uint8_t current_attr(size_t shot) const { return attrs_.at(shot); }
  int flushes = 0;

 private:
  std::deque<int> keys_;
  std::vector<std::vector<cell_t>> shots_;
  std::vector<int> hidden_;
  std::vector<uint8_t> attrs_;
};

class RuleScenarioTest : public ProgramTest {
 protected:
  void SetUp() override;
  void load(const char* fixture, int16_t style);
  void play(const RuleStep& step);
  void check(const RuleStep& step, size_t n);
  void run(const RuleScenario& scenario);
  MessageRecorder recorder_;
};

// The tables of the rule and pricing tests instantiate this one test.
class RuleTables : public RuleScenarioTest, public testing::WithParamInterface<RuleScenario> {};

inline std::string scenario_name(const testing::TestParamInfo<RuleScenario>& info) {
  return info.param.name;
}

}  // namespace pricedesk::test
