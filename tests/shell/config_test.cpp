// The configuration file reader and the colour scheme.
#include <cstring>
#include <string>
#include <vector>

#include "shell/config.h"
#include "shell/state.h"
#include "support/harness.h"
#include "ui/colours.h"
#include "ui/startup.h"
#include "ui/title.h"

namespace pricedesk {
namespace {

struct Make {
  std::string title, filename;
  bool operator==(const Make&) const = default;
};

// What the reader is expected to have taken from one file.
struct ConfigCase {
  // The defaults are the values expected when no line sets them, including the trailing blank of
  // ".93 ", so a refused line shows up as an unchanged default. Cases fill the fields by position,
  // in this order.
  const char* name;
  std::string content;
  std::string autoyear = ".93 ";
  std::string stylefilepfx = "";
  std::vector<Make> makes = {};
  std::vector<std::string> messages = {};
  std::string userid = "";  // empty: no owner line taken
};
// GoogleTest finds this through the argument's namespace and prints the case name in place of the
// whole struct.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

// Builds an owner line whose text is combined with the low four bits of the key character. For 'G'
// (0x47) that is 7, so 'P' (0x50) is stored as 'W' (0x57). For '@' it is 0 and the text stays as
// it is. Applying the same operation again restores the text.
std::string owner(const char* key_char, const std::string& text) {
  std::string line = std::string("U; ") + key_char + ";";
  for (char c : text) line += static_cast<char>(c ^ (key_char[0] & 0x0F));
  return line;
}

class ConfigReaderTest : public test::ProgramTest,
                         public ::testing::WithParamInterface<ConfigCase> {};

// Read twice, as a year change or a second opening of the catalogue reads
// it again: the second reading takes the same and adds nothing.
TEST_P(ConfigReaderTest, TakesWhatTheLinesSay) {
  const ConfigCase& c = GetParam();
  write_file("config.93", c.content);
  ConfigScan scan;
  // config is not reset between the readings, so a reader that appended without starting over
  // would list two makes as four.
  for (int reading = 0; reading < 2; ++reading) {
    DosFile* fp = dos_open("config.93", "r");
    ASSERT_NE(fp, nullptr);
    scan = read_config(config, fp);
    dos_close(fp);
  }

  EXPECT_EQ(config.autoyear, c.autoyear);
  EXPECT_EQ(config.stylefilepfx, c.stylefilepfx);
  std::vector<Make> makes;
  // The loop goes by the reader's own count, so a wrong count fails the comparison just as a wrong
  // entry does.
  for (int i = 0; i < config.makefilecnt; ++i)
    makes.push_back({config.makelst[i].title, config.makelst[i].filename});
  EXPECT_EQ(makes, c.makes);
  std::vector<std::string> messages;
  for (int i = 0; i < config.mmmsgcnt; ++i) messages.emplace_back(config.mmmsg[i].mmsg);
  EXPECT_EQ(messages, c.messages);
  // The scan result and the stored name must agree: nouser is set exactly when no owner was taken.
  EXPECT_EQ(scan.nouser, c.userid.empty());
  EXPECT_EQ(config.userid, c.userid);
}

// Each is longer than the field it goes into: a title keeps 25 characters, a file name 26 and a
// message 69.
const std::string k30(30, 'T'), k40(40, 'f'), k80(80, 'p');

// Long lines are read in pieces of 78 characters: '#' and 77 dashes fill the first, so "Y;95"
// opens the second and counts as a year line. The owner case with 73 letters fills one piece
// exactly, 5 + 73, and keeps 58 letters. An owner taken from the file gets a blank at its end. The
// zero byte case splits its literal because "\05" would be a single character, and gives the
// length 6 because the text would otherwise end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigReaderTest,
    ::testing::Values(
        ConfigCase{"YearLine", "Y;94\n", ".94"},
        ConfigCase{"YearZeroIs90", "Y;0\n", ".90"},
        ConfigCase{"YearMissingIs90", "Y;\n", ".90"},
        ConfigCase{"YearWithoutSeparatorIs90", "Y\n", ".90"},
        ConfigCase{"YearOneDigitPadded", "Y;  7x\n", ". 7"},
        ConfigCase{"YearOfThreeDigitsRefused", "Y;123\n", ".93 "},
        ConfigCase{"NegativeYearRefused", "Y;-4\n", ".93 "},
        ConfigCase{"HugeYearRefused", "Y;99999999999999999999999\n", ".93 "},
        ConfigCase{"NulByteEndsTheLine", std::string("Y;9\0" "5\n", 6), ". 9"},
        ConfigCase{"OnlyExactLettersAct", " Y;94\nl;pfx;\ny;95\nLx\n", ".93 ", ""},
        ConfigCase{"PrefixLine", "L;styles\\;\n", ".93 ", "styles\\"},
        ConfigCase{"PrefixWithoutClosingSeparator", "L;st\n", ".93 ", "st"},
        ConfigCase{"PrefixCutTo16", "L;abcdefghijklmnopqrst;\n", ".93 ", "abcdefghijklmnop"},
        ConfigCase{"TwoMakesOneMessage", "M;Alpha Motors;alpha;x\nM;Beta;beta;\nm; Alpha news\n",
                   ".93 ", "", {{"Alpha Motors", "alpha"}, {"Beta", "beta"}},
                   {"Alpha news\n"}},
        ConfigCase{"SixthMakeRefused", "M;A;a;\nM;B;b;\nM;C;c;\nM;D;d;\nM;E;e;\nM;F;f;\n", ".93 ",
                   "", {{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}, {"E", "e"}}},
        ConfigCase{"FifthMessageRefused", "m; 1\nm; 2\nm; 3\nm; 4\nm; 5\n", ".93 ", "", {},
                   {"1\n", "2\n", "3\n", "4\n"}},
        ConfigCase{"MakeFieldsCut", "M;" + k30 + ";" + k40 + ";\n", ".93 ", "",
                   {{std::string(25, 'T'), std::string(26, 'f')}}},
        ConfigCase{"MakeWithoutFileNameRefused", "M;Title only\nM;Empty;;\nM;;\n", ".93 ", ""},
        ConfigCase{"MakeFileNameWithoutClosingSeparator", "M;T;name\nM;U;last", ".93 ", "",
                   {{"T", "name"}, {"U", "last"}}},
        ConfigCase{"MessageCutTo69", "m; " + k80 + "\n", ".93 ", "", {}, {std::string(69, 'p')}},
        ConfigCase{"ShortMessageLineIsEmpty", "m\nm;\n", ".93 ", "", {}, {"", ""}},
        ConfigCase{"EofMarkerEndsReading", "Y;94\n*eof\nY;95\nM;A;a;\n", ".94"},
        ConfigCase{"ColourLineIgnored", "c; 07 07 07\n", ".93 "},
        ConfigCase{"LongLineActsInPieces", "#" + std::string(77, '-') + "Y;95\n", ".95"},
        ConfigCase{"OwnerWithKeyZeroUnchanged", "U; @;Property of  Acme Motors\n", ".93 ", "",
                   {}, {}, "Property of  Acme Motors "},
        ConfigCase{"OwnerUnscrambled", owner("G", "Property of  Acme Motors") + "\n", ".93 ", "",
                   {}, {}, "Property of  Acme Motors "},
        ConfigCase{"OwnerOnLastLineWithoutNewline", owner("G", "Property of  Zed Cars"), ".93 ",
                   "", {}, {}, "Property of  Zed Cars "},
        ConfigCase{"OwnerCutToUserid", owner("A", std::string(73, 'n')) + "\n", ".93 ", "", {},
                   {}, std::string(58, 'n') + " "},
        ConfigCase{"OwnerLineWithoutNameIgnored", "U; G;\nU;\nU\n", ".93 "}),
    [](const auto& info) { return std::string(info.param.name); });

class InitTest : public test::ProgramTest {};

TEST_F(InitTest, FileNameIsBuiltBeforeTheYearLineIsRead) {
  // The owner line keeps init from opening the owner dialog, which would wait for keys this test
  // does not supply.
  write_file("config.93", "Y;94\n" + owner("G", "Property of  Acme Motors") + "\n");
  init();
  // The name comes from the starting year, ".93 " without its blank. Built after the reading, it
  // would be config.94.
  EXPECT_STREQ(config.conffile, "config.93");
  EXPECT_STREQ(config.autoyear, ".94");
  EXPECT_STREQ(config.userid, "Property of  Acme Motors ");
}

TEST_F(InitTest, ColourAdapterTakesTheColourScheme) {
  write_file("config.93", owner("G", "Property of  Acme Motors") + "\n");
  init();
  ASSERT_EQ(disp_getmode(), 3);  // the headless screen reports a colour adapter
  // Both arrays must keep the same order, since they are compared by position; a new attribute
  // needs a place in each and a larger count.
  const uint16_t expected[13] = {0x71, 0x70, 0x07, 0x17, 0x47, 0x4A, 0x50,
                                 0x4F, 0x30, 0x17, 0x1F, 0x01, 0x13};
  const uint16_t got[13] = {colours.logoatr,   colours.fileatr,    colours.backatr,
                            colours.selectboxatr, colours.selectatr, colours.msgatr,
                            colours.sumfixatr, colours.sumvaratr,  colours.optfixatr,
                            colours.optselatr, colours.optincatr,  colours.optspecatr,
                            colours.dataatr};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(got[i], expected[i]) << "attribute " << i + 1;
}

TEST_F(InitTest, MonoAndBiosSwitchesKeepTheMonochromeSet) {
  for (int which = 0; which < 2; ++which) {
    // Clears what the first round set, so the second tests fscreen alone and not together with
    // mono.
    test::reset_program_state();
    write_file("config.93", owner("G", "Property of  Acme Motors") + "\n");
    if (which == 0) switches.mono = 1;
    else switches.fscreen = 0;
    init();
    // The four values checked all differ from the colour scheme (0x71, 0x4A, 0x13 and 0x1F), so
    // either set can be told from the other.
    EXPECT_EQ(colours.logoatr, 0x70);
    EXPECT_EQ(colours.msgatr, 0x70);
    EXPECT_EQ(colours.dataatr, 0x07);
    EXPECT_EQ(colours.optincatr, 0x0F);
  }
}

TEST_F(InitTest, MissingFileIsReportedAndTheOwnerDialogFollows) {
  // Queued before init because the dialog reads the name while init runs.
  type("Acme Motors\r");
  init();
  // The typed name gets the "Property of  " prefix but no blank at its end, unlike an owner read
  // from the file.
  EXPECT_STREQ(config.userid, "Property of  Acme Motors");
  EXPECT_EQ(config.makefilecnt, 0);
  EXPECT_STREQ(config.autoyear, ".93 ");
  // The test wrote no such file, so init must have created it after the dialog.
  EXPECT_TRUE(file_exists("config.93"));
}

}  // namespace
}  // namespace pricedesk
