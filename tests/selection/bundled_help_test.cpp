// The F1 help box of the bundled data, as the dealer pages through it: each
// function key must be described by the display it really opens.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "selection/reldisplays.h"
#include "selection/rules_steps.h"

namespace pricedesk {
namespace {

using test::ProgramTest;
using test::ScreenShotKeys;

constexpr int kPages = 7;

class BundledHelp : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    std::ifstream in(std::string(PRICEDESK_DATA) + "/helpfile.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    write_file("helpfile.txt", text.str());
  }

  // Every text row of every page the box shows, trailing blanks cut.
  std::vector<std::string> shown_rows() {
    std::vector<int> script(kPages - 1, key::PgDn);
    script.push_back(key::Esc);
    ScreenShotKeys shots(std::move(script));
    keyboard_set_source(&shots);
    opthelp();
    std::vector<std::string> rows;
    for (size_t shot = 0; shot < shots.shots(); ++shot)
      for (int row = 13; row <= 21; ++row) {
        std::string text = shots.text(shot, row, 12, 57);
        text.erase(text.find_last_not_of(' ') + 1);
        if (!text.empty()) rows.push_back(text);
      }
    return rows;
  }
};

// The part of a help row that describes one key: from the key name to the
// next key name on the same row, or to the end of the row.
std::string description_of(const std::vector<std::string>& rows, const std::string& name) {
  for (const std::string& row : rows) {
    size_t at = (" " + row + " ").find(" " + name + " ");
    if (at == std::string::npos) continue;
    std::string rest = row.substr(at + name.size());
    return rest.substr(0, rest.find(" F"));
  }
  return "";
}

TEST_F(BundledHelp, EachFunctionKeyIsDescribedByWhatItOpens) {
  const std::vector<std::string> rows = shown_rows();
  ASSERT_FALSE(rows.empty());
  ASSERT_EQ(rows.back(), "the summary adds style, shipping and options.")
      << "the pages reach the end of the file";
  struct Case {
    const char* key;
    const char* says;
  } cases[] = {
      {"F1", "help"},
      {"F2", "model information"},
      {"F3", "standard equipment"},
      {"F4", "would change"},           // DISPLAY OPTIONS INFORMATION
      {"F5", "include"},                // DISPLAY OPTIONS THAT INCLUDE SELECTED OPTION
      {"F6", "requires"},               // DISPLAY REQUIRED INFORMATION
      {"F7", "save"},                   // the save dialog
      {"F8", "print"},
      {"F9", "loan"},
  };
  for (const Case& c : cases) {
    std::string described = description_of(rows, c.key);
    EXPECT_NE(described.find(c.says), std::string::npos)
        << c.key << " is described as \"" << described << "\"";
  }
}

}  // namespace
}  // namespace pricedesk
