/*
 * Plays rule scenarios on the global price book and compares its state with each table row. SetUp
 * makes one recorder both the key source and the notice sink; run then loads the fixture, and each
 * step is played before it is checked. The checks read book.base directly and empty the recorder,
 * so a step is compared with its own messages only. The screen-shot key source takes no part in
 * this path and copies the screen at every key read.
 */
#include "selection/rules_steps.h"

#include <sstream>

#include "pricebook/pricebook.h"
#include "selection/optionprices.h"
#include "selection/optionrules.h"
#include "support/loadmodel.h"

namespace pricedesk::test {

namespace {

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

// A missing code records a failure but still returns the negative index, so the caller must test
// it before indexing.
int16_t index_of(const std::string& code) {
  int16_t xr = record_index(code.c_str());
  EXPECT_GE(xr, 0) << "no record " << code;
  return xr;
}

std::string actual_stats() {
  std::string s;
  for (int16_t i = book.base->stylecnt; i < book.base->optcnt; ++i) s += book.base->options[i].stat;
  return s;
}

std::string actual_reflines() {
  std::string s;
  for (int16_t i = book.base->stylecnt; i < book.base->optcnt; ++i) {
    const option& rec = book.base->options[i];
    if (rec.refline == 0) continue;
    if (!s.empty()) s += ' ';
    s += trimmed(std::string(rec.id, 7)) + "=" + std::to_string(rec.refline);
  }
  return s;
}

}  // namespace

void MessageRecorder::take(const Notice& notice) {
  if (!messages_.empty()) messages_ += '|';
  messages_ += trimmed(notice.line1 ? notice.line1 : "");
}

std::string MessageRecorder::take_messages() {
  std::string m = messages_;
  messages_.clear();
  return m;
}

int ScreenShotKeys::next_key() {
  const ScreenState& screen = screen_state();
  // The shot is taken before the script is tested for being empty, so the last screen is kept even
  // when KeysExhausted is thrown. All three lists grow together and share one shot index.
  shots_.emplace_back(&screen.cells[0][0], &screen.cells[0][0] + kScreenRows * kScreenCols);
  hidden_.push_back(screen.hidden);
  attrs_.push_back(screen.attr);
  if (keys_.empty()) throw KeysExhausted();
  int k = keys_.front();
  keys_.pop_front();
  return k;
}

std::string ScreenShotKeys::text(size_t shot, int row, int col, int length) const {
  std::string s;
  for (int c = col; c < col + length && c < kScreenCols; ++c) s += static_cast<char>(chr(shot, row, c));
  return s;
}

uint8_t ScreenShotKeys::attr(size_t shot, int row, int col) const {
  // A cell holds the attribute in its high byte and the character in its low byte: 0x1F41 gives
  // 0x1F here and 0x41 from chr.
  return static_cast<uint8_t>(shots_.at(shot).at(static_cast<size_t>(row * kScreenCols + col)) >> 8);
}

unsigned char ScreenShotKeys::chr(size_t shot, int row, int col) const {
  return static_cast<unsigned char>(shots_.at(shot).at(static_cast<size_t>(row * kScreenCols + col)) & 0xFF);
}

void RuleScenarioTest::SetUp() {
  ProgramTest::SetUp();
  keyboard_set_source(&recorder_.keys);
  set_notice_sink(&recorder_);
}

void RuleScenarioTest::load(const char* fixture, int16_t style) {
  copy_fixture(std::string("rules/") + fixture);
  ASSERT_TRUE(load_style_file(fixture));
  choose_style(style);
}

void RuleScenarioTest::play(const RuleStep& step) {
  // These steps may have a null code, so they must leave before index_of would make a string from
  // it.
  if (step.act == '-' || step.act == 'R') {
    priceopt(*book.base);
    return;
  }
  int16_t xr = index_of(step.code);
  if (xr < 0) return;
  option& rec = book.base->options[xr];
  switch (step.act) {
    case 'A':
    case 'D':
      book.base->seloptxr = xr;
      optsel(*book.base, step.act, xr);
      break;
    case 'e':
    case 'i':
    case 's':
      rec.stat = step.act;
      rec.refline = kByHand;
      break;
    case 'P':
      // chgprice reads these keys, so they have to be queued before it is called.
      recorder_.type(std::string(step.typed) + "\r\r");
      chgprice('O', xr);
      rec.refline = kByHand;
      break;
    default:
      ADD_FAILURE() << "unknown action " << step.act;
  }
  priceopt(*book.base);
}

void RuleScenarioTest::check(const RuleStep& step, size_t n) {
  SCOPED_TRACE(testing::Message() << "step " << n << " " << step.act << " "
                                  << (step.code ? step.code : ""));
  const bigbuf& b = *book.base;
  EXPECT_EQ(actual_stats(), step.stats);
  EXPECT_EQ(actual_reflines(), step.reflines);
  std::istringstream prices(step.prices);
  std::string item;
  while (prices >> item) {
    size_t eq = item.find('='), slash = item.find('/');
    int16_t xr = index_of(item.substr(0, eq));
    if (xr < 0) continue;
    // In YLO=800/1000 eq is 3 and slash is 7, so the cost is the 3 characters from 4 and the list
    // price starts at 8.
    EXPECT_EQ(b.options[xr].discost, std::stol(item.substr(eq + 1, slash - eq - 1))) << item;
    EXPECT_EQ(b.options[xr].dislist, std::stol(item.substr(slash + 1))) << item;
  }
  EXPECT_EQ(b.optcost, step.optcost);
  EXPECT_EQ(b.optlist, step.optlist);
  EXPECT_EQ(b.shcost, step.shcost);
  EXPECT_EQ(b.shlist, step.shlist);
  EXPECT_EQ(recorder_.take_messages(), step.message);
}

void RuleScenarioTest::run(const RuleScenario& scenario) {
  load(scenario.fixture, scenario.style);
  // ASSERT_TRUE in load returns only from load, so the failure has to be tested here before any
  // step is played.
  if (HasFatalFailure()) return;
  recorder_.take_messages();
  for (size_t n = 0; n < scenario.steps.size(); ++n) {
    play(scenario.steps[n]);
    check(scenario.steps[n], n);
  }
}

TEST_P(RuleTables, StatusesPricesAndMessagesAfterEachStep) { run(GetParam()); }

}  // namespace pricedesk::test
