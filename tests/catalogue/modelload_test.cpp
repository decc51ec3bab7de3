// Loading a model's price data from its style file or from the make file,
// and the style list cycles that follow.
#include "catalogue/modelload.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue_scenario.h"
#include "catalogue/makefile.h"
#include "catalogue/state.h"
#include "pricebook/pricebook.h"

namespace pricedesk::test {
namespace {

// Models of the fixture's domestic.93, by index in the model list.
constexpr int16_t kSedan = 0, kRoadster = 2, kGhost = 3, kBare = 4, kWagon = 5, kVan = 6;

// Counts the entries of /proc/self/fd, so it needs Linux's proc file system. The iterator's own
// descriptor is in the count, which is why the tests only compare one count with another.
size_t open_descriptors() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                           std::filesystem::directory_iterator{}));
}

// Starts each test with both price books allocated and the make file's lists read, but no model
// loaded. The tests share the global book, catalogue and config, and rely on makeinit leaving
// catalogue.makesfp open.
class ModelLoad : public CatalogueScenario {
 protected:
  void SetUp() override {
    CatalogueScenario::SetUp();
    use_catalogue();
    ASSERT_TRUE(alloc_pricebooks(book));
    std::strcpy(catalogue.makefile, "domestic.93");
    ASSERT_EQ(makeinit(book, catalogue, config), 3);
  }
  static std::string code(const bigbuf& b, int xr) { return std::string(b.options[xr].id); }
  // The heading starts at offset 1 of stringpt; the character before it is not part of the text.
  static std::string heading() { return std::string(book.stringpt + 1); }
  bool message_shown(const char* text) const { return recorder_.find(23, 3, text) != nullptr; }
};

struct StyleFileCase {
  const char* name;
  int16_t model;
  const char* stylefile;
  int16_t stylecnt;
  const char* first_style;
  const char* heading;
};
void PrintTo(const StyleFileCase& c, std::ostream* os) { *os << c.name; }

class StyleFileName : public ModelLoad, public ::testing::WithParamInterface<StyleFileCase> {};

TEST_P(StyleFileName, IsThePrefixTheListNameCutToTwelveAndS) {
  const StyleFileCase& c = GetParam();
  // Taken after SetUp, so the open make file is already counted; an equal number later means the
  // load left no descriptor behind.
  size_t fds = open_descriptors();
  ASSERT_TRUE(load_model(book, catalogue, config, c.model));
  // ROADSTER2DRX is what remains of a thirteen-character name after the cut to twelve, and S
  // follows it; SEDAN4 is short enough to stay uncut.
  EXPECT_STREQ(catalogue.stylefile, c.stylefile);
  EXPECT_EQ(book.base2->stylecnt, c.stylecnt);
  EXPECT_EQ(code(*book.base2, 0), c.first_style);
  EXPECT_EQ(heading(), c.heading);
  EXPECT_EQ(open_descriptors(), fds);  // its own style file is closed again
  EXPECT_NE(catalogue.makesfp, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Models, StyleFileName,
    ::testing::Values(StyleFileCase{"DirectoryPrefix", kSedan, "styles\\SEDAN4S", 2, "S4DR   ",
                                    "AVALON SEDAN 4DR  1993"},
                      StyleFileCase{"ThirteenCharacterListName", kRoadster, "styles\\ROADSTER2DRXS", 1,
                                    "R2DR   ", "AVALON ROADSTER  1993"}),
    [](const auto& info) { return std::string(info.param.name); });

// After a load the former base is base2 and the former base2 is base. A pointer kept across a load
// therefore still names the same block, but that block has changed its role.
TEST_F(ModelLoad, ExchangesTheBooksSoThatBase2HoldsTheModelAsLoaded) {
  bigbuf* first = book.base;
  bigbuf* second = book.base2;
  ASSERT_TRUE(load_model(book, catalogue, config, kSedan));
  EXPECT_EQ(book.base2, first);
  EXPECT_EQ(book.base, second);
  EXPECT_EQ(book.base2->optcnt, 6);  // two styles, a caption and three options
  EXPECT_EQ(book.base2->orgshcost, 450);
}

TEST_F(ModelLoad, AModelWithoutDataLeavesTheLoadedBookUntouched) {
  ASSERT_TRUE(load_model(book, catalogue, config, kSedan));
  bigbuf* loaded = book.base2;
  // Copied by value because equal pointers alone would not reveal a load that had written into
  // base2 before failing. A failed load must neither exchange the books nor change this one.
  bigbuf before = *loaded;
  press({' '});
  EXPECT_FALSE(load_model(book, catalogue, config, kGhost));
  EXPECT_TRUE(message_shown("NO INFORMATION FOR THIS MODEL"));
  EXPECT_NE(recorder_.find(24, 3, "Hit any key to continue."), nullptr);
  EXPECT_EQ(book.base2, loaded);
  EXPECT_EQ(std::memcmp(&before, book.base2, sizeof before), 0);
  EXPECT_EQ(keys_left(), 0u);
}

TEST_F(ModelLoad, AStyleFileBeyondTheReadersBoundIsTakenAsMissing) {
  // truncate lengthens the file here, to one byte past the limit. The original data still stands
  // at its start, so the size alone makes the load fail.
  ASSERT_EQ(::truncate("styles/SEDAN4S", static_cast<off_t>(kDosFileMaxBytes) + 1), 0);
  press({' '});
  EXPECT_FALSE(load_model(book, catalogue, config, kSedan));
  EXPECT_TRUE(message_shown("NO INFORMATION FOR THIS MODEL"));
}

TEST_F(ModelLoad, ModelsInsideTheMakeFileAreReadAtTheirPositionWithoutReopening) {
  DosFile* makefile = catalogue.makesfp;
  size_t fds = open_descriptors();
  ASSERT_TRUE(load_model(book, catalogue, config, kWagon));
  EXPECT_EQ(catalogue.makesfp, makefile);
  EXPECT_EQ(heading(), "BRIGHTLINE WAGON 5DR  1993");
  EXPECT_EQ(book.base2->stylecnt, 1);
  EXPECT_EQ(code(*book.base2, 0), "W5DR   ");
  ASSERT_EQ(book.base2->optcnt, 2);  // the wagon's data ends at its "*eof"
  EXPECT_EQ(code(*book.base2, 1), "ROOF   ");

  ASSERT_TRUE(load_model(book, catalogue, config, kVan));
  EXPECT_EQ(catalogue.makesfp, makefile);
  EXPECT_EQ(open_descriptors(), fds);
  EXPECT_EQ(heading(), "BRIGHTLINE VAN 3DR  1993");
  ASSERT_EQ(book.base2->stylecnt, 2);
  EXPECT_EQ(code(*book.base2, 1), "V3LX   ");
  // Styles fill the first stylecnt entries, so with two styles index 2 is the first entry after
  // them.
  EXPECT_EQ(code(*book.base2, 2), "SEAT   ");
  EXPECT_EQ(book.base2->orgshcost, 520);
}

TEST_F(ModelLoad, AModelInsideTheMakeFileNeedsTheMakeFileOpen) {
  dos_close(catalogue.makesfp);
  // Without this the catalogue would still point at a closed file; the null pointer is the state
  // under test.
  catalogue.makesfp = nullptr;
  press({' '});
  EXPECT_FALSE(load_model(book, catalogue, config, kWagon));
  EXPECT_TRUE(message_shown("NO INFORMATION FOR THIS MODEL"));
}

TEST_F(ModelLoad, AModelWithoutStylesShowsItsStyleListAndReturns) {
  press({key::Enter, key::Down, key::Esc});
  EXPECT_EQ(procmodel(kBare), 0);
  EXPECT_EQ(book.base2->stylecnt, 0);
  EXPECT_EQ(book.base2->optcnt, 1);
  EXPECT_NE(recorder_.find(0, 30, "SELECT MODEL STYLE"), nullptr);
}

TEST_F(ModelLoad, EveryStyleListStartsFromTheBookAsLoaded) {
  // Sedan: choose S4DR, select AIR (the caption is listed first), leave the
  // options screen; then leave the style list.
  struct Seen {
    bool style_list;
    bool options_screen;
    bool working_is_loaded;
    int32_t optcost;
  };
  std::vector<Seen> seen;
  // Records the state of the books at each presented screen, since procmodel returns only after
  // the whole key sequence. The memcmp covers the full bigbuf, so one differing byte makes
  // working_is_loaded false.
  recorder_.on_present = [&] {
    const std::string top = row_text(0);
    seen.push_back({top.find("SELECT MODEL STYLE") != std::string::npos,
                    top.find("PRICE SUMMARY") != std::string::npos,
                    std::memcmp(book.base, book.base2, sizeof(bigbuf)) == 0, book.base->optcost});
  };
  press({key::Enter, key::Down, key::Enter, key::Esc, key::Esc});
  EXPECT_EQ(procmodel(kSedan), 0);
  ASSERT_EQ(keys_left(), 0u);
  ASSERT_GE(seen.size(), 5u);
  EXPECT_TRUE(seen.front().style_list);
  EXPECT_TRUE(seen.front().working_is_loaded);
  // Backs up the last check: finding base equal to base2 at the end shows a restored working book
  // only if selecting AIR had changed base, seen here as an optcost of 697.
  bool priced = false;
  for (const Seen& s : seen) priced = priced || (s.options_screen && s.optcost == 697);
  EXPECT_TRUE(priced) << "AIR was not selected on the options screen";
  EXPECT_TRUE(seen.back().style_list);
  EXPECT_TRUE(seen.back().working_is_loaded);
}

TEST_F(ModelLoad, ChoosingTheSameModelAgainLoadsItAgain) {
  ASSERT_TRUE(load_model(book, catalogue, config, kSedan));
  // Marks the loaded book. Finding 17000 afterwards means the second call read the data again
  // instead of keeping the book because the model was unchanged.
  book.base2->options[0].list = 1;
  ASSERT_TRUE(load_model(book, catalogue, config, kSedan));
  EXPECT_EQ(book.base2->options[0].list, 17000);
}

}  // namespace
}  // namespace pricedesk::test
