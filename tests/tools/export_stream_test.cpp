// export writes the catalogue as it reads it, model by model: its text must
// be the whole document's dump byte for byte, whichever make files open.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/catalogue_json.h"
#include "scaled_catalogue.h"
#include "support/harness.h"
#include "tools/tool_run.h"

namespace pricedesk::test {

namespace {

namespace fs = std::filesystem;

// Where two texts first differ, to name it instead of printing megabytes.
size_t first_difference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

class ExportStreamTest : public ProgramTest {};

TEST_F(ExportStreamTest, SameTextAsTheWholeDocument) {
  struct Case {
    const char* name;
    int copies;                // 1: the bundled catalogue as it is
    const char* removed = "";  // a make file taken away: it opens with no makes
  };
  const Case cases[] = {
      {"bundled", 1},
      {"middle make file missing", 1, "import.93"},
      {"last make file missing", 1, "luxury.93"},
      {"four times the bundled, five make files", 4},
  };
  for (const Case& c : cases) {
    const fs::path folder = fs::path(dir()) / "catalogue";
    fs::remove_all(folder);
    fs::create_directory(folder);
    if (c.copies == 1)
      fs::copy(PRICEDESK_DATA, folder, fs::copy_options::recursive);
    else
      bench::write_scaled_catalogue(PRICEDESK_DATA, folder.string(), c.copies);
    if (*c.removed) fs::remove(folder / c.removed);

    ToolResult streamed = run_tool(tools::run_export, {folder.string(), "--json"});
    ASSERT_EQ(streamed.status, 0) << c.name << ": " << streamed.err;
    tools::Json doc;
    ASSERT_FALSE(tools::load_catalogue_document(folder.string(), doc)) << c.name;
    fs::current_path(dir());
    const std::string whole = doc.dump(2, ' ', false, tools::Json::error_handler_t::replace) + "\n";
    EXPECT_GT(whole.size(), 1000u) << c.name;
    const size_t at = first_difference(streamed.out, whole);
    EXPECT_TRUE(streamed.out == whole) << c.name << ": first difference at byte " << at << " of "
                                       << whole.size() << ": "
                                       << streamed.out.substr(at > 40 ? at - 40 : 0, 80);
  }
}

}  // namespace pricedesk::test
