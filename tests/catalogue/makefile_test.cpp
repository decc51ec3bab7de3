/*
 * Exercises makeinit, which turns a make file into catalogue.makelist and catalogue.models and
 * leaves the file open in catalogue.makesfp. The fixture's read() puts a name in
 * catalogue.makefile and calls makeinit on the shared book, catalogue and config, and the tests
 * then inspect the two lists. A make owns the run of models that starts at modxr and is modcnt
 * long, so the runs must stay inside the model list. Model data embedded in the make file is read
 * afterwards by pass1 and pass2 through the same open file.
 */
#include <filesystem>
#include <iterator>
#include <random>
#include <string>

#include "catalogue/makefile.h"
#include "catalogue/state.h"
#include "pricebook/collecting_test.h"
#include "pricebook/pricebook.h"
#include "pricebook/stylefile.h"
#include "shell/state.h"
#include "support/harness.h"
#include "ui/watching_keys.h"

namespace pricedesk::test {
namespace {

class MakeFile : public CollectingTest {
 protected:
  // Returns the number of makes loaded, or 0 when neither the file nor its alternative opens.
  // makeinit may rewrite the name: after "alt.93" the buffer holds "alt.93b".
  int16_t read(const char* name) {
    std::snprintf(catalogue.makefile, sizeof catalogue.makefile, "%s", name);
    return makeinit(book, catalogue, config);
  }
  const makeinfo& make(int i) { return catalogue.makelist[i]; }
  const modellist& model(int i) { return catalogue.models[i]; }
};

TEST_F(MakeFile, ListsWithCommentsEmptyMakeAndEmbeddedModel) {
  copy_fixture("makefiles/embedded.93");
  ASSERT_EQ(read("embedded.93"), 2);
  EXPECT_EQ(catalogue.makecnt, 2);
  EXPECT_EQ(catalogue.nofile, 0);
  EXPECT_NE(catalogue.makesfp, nullptr);
  EXPECT_STREQ(make(0).make, "Northway");
  EXPECT_EQ(make(0).modxr, 0);
  EXPECT_EQ(make(0).modcnt, 3);
  EXPECT_STREQ(make(1).make, "Empty Make") << "no \";\": the whole line";
  // A make without models still gets the index where its first model would go: 3, just after
  // Northway's 0 to 2.
  EXPECT_EQ(make(1).modxr, 3);
  EXPECT_EQ(make(1).modcnt, 0);
  struct Expect {
    const char* model;
    const char* lstname;
    int kprice;
    char aprox;
  } expect[] = {
      {"Comet", "COMET", 18, ' '},
      {"Comet Wagon", "COMET", 21, '*'},
      {"Ranger", "RANGER", 25, ' '},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(model(i).model, expect[i].model);
    EXPECT_STREQ(model(i).lstname, expect[i].lstname);
    EXPECT_EQ(model(i).kprice, expect[i].kprice);
    EXPECT_EQ(model(i).aprox, expect[i].aprox);
  }
  EXPECT_EQ(model(0).pricefp, 0);
  std::string content = read_file("embedded.93");
  EXPECT_EQ(model(2).pricefp, static_cast<int32_t>(content.find(">HRanger")));
}

TEST_F(MakeFile, ModelDataInsideTheMakeFile) {
  copy_fixture("makefiles/embedded.93");
  ASSERT_EQ(read("embedded.93"), 2);
  ASSERT_TRUE(alloc_pricebooks(book));
  catalogue.modelxr = 2;
  book.base->percent = 85;
  pass1(book, catalogue.makesfp, {catalogue.models[2].pricefp, catalogue.models[2].aprox == '*'});
  pass2(book, catalogue.makesfp);
  EXPECT_STREQ(book.stringpt + 1, "Ranger heading");
  ASSERT_EQ(book.base->optcnt, 2) << "the next model's data after *eof is not read";
  EXPECT_EQ(book.base->options[0].cost, 17000);
  EXPECT_STREQ(book.base->options[1].id, "RA     ");
  EXPECT_EQ(book.base->options[0].aprox, ' ');
}

TEST_F(MakeFile, LineForms) {
  // A leading space marks a model line, with the fields name;list;price;offset. A model before the
  // first make has no owner and takes no slot, so model(0) is the long name.
  write_file("forms.93",
             " Orphan;ORPHAN;10;0\n"
             "A make name much longer than seventeen;rest\n"
             " No semicolon model\n"
             " A model name longer than nineteen;  LISTNAMETOOLONG15 more;200;0 *\n"
             " Short;SHORT\n"
             " Neg;NEG;-5;-1\n"
             "*eof\n"
             "After eof\n");
  ASSERT_EQ(read("forms.93"), 1);
  // 17 characters are kept, as are 19 of a model name and 13 of a list name.
  EXPECT_STREQ(make(0).make, "A make name much ");
  EXPECT_EQ(make(0).modcnt, 3) << "the orphan and the model without \";\" are skipped";
  EXPECT_STREQ(model(0).model, "A model name longer");
  EXPECT_STREQ(model(0).lstname, "LISTNAMETOOLO");
  // The price is held in a signed byte, so 200 is stored as 200 - 256 = -56.
  EXPECT_EQ(model(0).kprice, static_cast<int8_t>(200));
  EXPECT_EQ(model(0).aprox, '*') << "a \"*\" anywhere after the price";
  EXPECT_STREQ(model(1).lstname, "SHORT");
  EXPECT_EQ(model(1).kprice, 0);
  EXPECT_EQ(model(1).pricefp, 0);
  EXPECT_EQ(model(1).aprox, ' ');
  EXPECT_EQ(model(2).kprice, -5);
  EXPECT_EQ(model(2).pricefp, -1);
}

TEST_F(MakeFile, AlternativeFileAndMissingFiles) {
  copy_fixture("makefiles/alt.93b");
  ASSERT_EQ(read("alt.93"), 1);
  EXPECT_EQ(catalogue.nofile, 1);
  EXPECT_STREQ(catalogue.makefile, "alt.93b");
  EXPECT_STREQ(make(0).make, "Southway");
  DosFile* alt = catalogue.makesfp;
  EXPECT_NE(alt, nullptr);

  // This Enter answers the wait that follows the error message of the failed read.
  keys({13});
  EXPECT_EQ(read("none.93"), 0);
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_EQ(catalogue.makesfp, nullptr);
  EXPECT_EQ(catalogue.makecnt, 1) << "the lists stay as they were";
  EXPECT_STREQ(make(0).make, "Southway");
}

TEST_F(MakeFile, MissingFilesMessage) {
  WatchingKeys watch;
  watch.push('x');
  keyboard_set_source(&watch);
  read("none.93");
  // Put back before the first ASSERT: a failing ASSERT returns at once, and watch is a local the
  // keyboard must not go on using.
  keyboard_set_source(&keys_);
  ASSERT_EQ(watch.snapshots.size(), 1u);
  EXPECT_EQ(watch.at(0).text(23, 3, 22), "IO error on make file.");
  EXPECT_EQ(watch.at(0).text(24, 3, 24), "Hit any key to continue.");
  EXPECT_STREQ(catalogue.makefile, "none.93b");
}

TEST_F(MakeFile, NameWithBackslashesAndAnotherCase) {
  std::filesystem::create_directory("Sub");
  write_file("Sub/CARS.93", "Make\n Model;M;1;0\n");
  ASSERT_EQ(read("sub\\cars.93"), 1);
  EXPECT_EQ(catalogue.nofile, 0);
}

TEST_F(MakeFile, ListOnlyFollowsTheListSwitchAtEveryReading) {
  write_file("m.93", "Make\n Model;M;1;0\n");
  switches.List = 1;
  read("m.93");
  EXPECT_TRUE(book.list_only);
  switches.List = 0;
  read("m.93");
  EXPECT_FALSE(book.list_only);
}

TEST_F(MakeFile, ScrambledAndCrlfLines) {
  std::string scrambled;
  unsigned char key = 0xE7;
  // Each character is XORed with a key that falls by one: 'H' (0x48) with 0xE7 gives 0xAF, 'i'
  // (0x69) with 0xE6 gives 0x8F. The newline and the next line stay plain.
  for (char c : std::string("Hidden Make;")) scrambled += static_cast<char>(c ^ key--);
  write_file("s.93", scrambled + "\n Model;M;1;0\r\n");
  ASSERT_EQ(read("s.93"), 1);
  EXPECT_STREQ(make(0).make, "Hidden Make");
  EXPECT_STREQ(model(0).model, "Model");
  EXPECT_STREQ(model(0).lstname, "M");
}

TEST_F(MakeFile, CapacitiesAreEnforced) {
  switches.debug = 1;
  std::string text;
  // 25 makes of 5 models overrun both limits, 23 makes and 100 models. The model list is full
  // after 100 / 5 = 20 makes, so makes 20 to 22 load empty.
  for (int m = 0; m < 25; ++m) {
    text += "Make" + std::to_string(m) + "\n";
    for (int k = 0; k < 5; ++k) text += " Model" + std::to_string(k) + ";L;1;0\n";
  }
  write_file("big.93", text);
  ASSERT_EQ(read("big.93"), kMaxMakes);
  int total = 0;
  for (int m = 0; m < kMaxMakes; ++m) total += make(m).modcnt;
  EXPECT_EQ(total, kMaxModels);
  EXPECT_EQ(make(19).modcnt, 5);
  EXPECT_EQ(make(20).modcnt, 0) << "the model list was full";
  // One past the last slot: valid as a start only because modcnt is 0.
  EXPECT_EQ(make(22).modxr, kMaxModels);
  EXPECT_TRUE(diag_has("Make list full (23), make not loaded:"));
  EXPECT_TRUE(diag_has("Make23"));
  EXPECT_TRUE(diag_has("Model list full (100), model not loaded:"));
}

}  // namespace
}  // namespace pricedesk::test

namespace pricedesk::test {
namespace {

TEST_F(MakeFile, DamagedFilesKeepTheListsInBounds) {
  static const char* kinds[] = {"Make;", "Make", " Model;LIST;25;0", " Model;TWO WORDS;-200 *;99999999999",
                                " No semicolon", "* c", "# c", "> c", ""};
  // A fixed seed gives the same random numbers on every run, so a failure can be repeated from the
  // run number in the trace.
  std::mt19937 gen(93);
  for (int run = 0; run < 60; ++run) {
    SCOPED_TRACE(run);
    std::string file;
    int lines = static_cast<int>(gen() % 300);
    for (int l = 0; l < lines; ++l) {
      std::string line = kinds[gen() % std::size(kinds)];
      if (gen() % 4 == 0) line += std::string(gen() % 120, gen() % 2 ? ';' : '*');
      // The random byte can also be a newline, which splits the line, or a zero byte in mid-line.
      if (gen() % 9 == 0 && !line.empty()) line[gen() % line.size()] = static_cast<char>(gen() % 256);
      file += line + '\n';
    }
    write_file("d.93", file);
    read("d.93");
    ASSERT_LE(catalogue.makecnt, kMaxMakes);
    for (int m = 0; m < catalogue.makecnt; ++m) {
      ASSERT_GE(make(m).modxr, 0);
      ASSERT_LE(make(m).modxr + make(m).modcnt, kMaxModels);
      // The name keeps its terminator even when the line held 17 characters or more.
      ASSERT_EQ(make(m).make[17], 0);
    }
  }
}

}  // namespace
}  // namespace pricedesk::test
