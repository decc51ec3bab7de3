// The owner-name dialog, the safe writing of the owner line and the title
// screen.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <utility>

#include "shell/config.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/startup.h"
#include "ui/title.h"
#include "ui/watching_keys.h"

namespace pricedesk {
namespace {

using namespace test;

// Builds the owner line as config.93 holds it: the plain tag "U; G;", then the text with 7 XORed
// into each character, so 'A' (0x41) becomes 'F' (0x46). No line end is added; callers append the
// one they expect.
std::string scrambled_owner(const std::string& text) {
  std::string s = "U; G;";
  for (char c : text) s += static_cast<char>(c ^ 7);
  return s;
}

// Two blanks follow "of", and the 24 characters are the width that the centring check on the title
// screen counts on. kAcmeLine is built from this string at start-up, so it must stay below it.
const std::string kAcme = "Property of  Acme Motors";
const std::string kAcmeLine = scrambled_owner(kAcme);

class OwnerTest : public ProgramTest {
 protected:
  // The base set-up runs first, so that watch is the key source left in force.
  void SetUp() override {
    ProgramTest::SetUp();
    keyboard_set_source(&watch);
  }
  // A failed write leaves its note on row 16 and waits for a key in the
  // message box, so the note is read before the title screen replaces it.
  void expect_io_error_held() {
    // Call this only when the message box was the last to ask for a key, since back() is the
    // screen at that request. The box covers rows 23 and 24, so the note on row 16 outlives it;
    // the last check reads that from the live screen.
    const Snapshot& s = watch.snapshots.back();
    EXPECT_EQ(s.text(16, 45, 22), "IO error on config.dat");
    EXPECT_EQ(s.text(24, 3, 24), "Hit any key to continue.");
    EXPECT_EQ(text_at(16, 45, 22), "IO error on config.dat");
  }
  WatchingKeys watch;
};

// Keys count from 0: "Abc" and Enter are 0 to 3, 'k' is 4, the blank-padded name and Enter are 5
// to 13, and the next 'k' is 14. The padded name is eight characters long, so a test of plain
// length would let it through; "Abcdef" passes with exactly six.
TEST_F(OwnerTest, ShortNamesAreRefusedUntilSixNonBlankCharacters) {
  watch.push_text("Abc\r");
  watch.push('k');
  watch.push_text("   Abc  \r");
  watch.push('k');
  watch.push_text("Abcdef\r");
  init();
  EXPECT_STREQ(config.userid, "Property of  Abcdef");
  // Key 4 dismisses the first refusal, key 14 the second.
  for (size_t at : {4u, 14u}) {
    const Snapshot& s = watch.at(at);
    EXPECT_EQ(s.text(23, 3, 41), "Name must be over 5 non blank characters.");
    EXPECT_EQ(s.text(14, 25, 23), "Enter Your/Company Name");
    EXPECT_EQ(s.text(16, 25, 10), "Thank You.");
  }
  const Snapshot& first = watch.at(0);
  // Plain char may be signed, where 201 reads as -55, so the corner codes are compared as unsigned
  // char.
  EXPECT_EQ(static_cast<unsigned char>(first.rows[12][20]), 201);
  EXPECT_EQ(static_cast<unsigned char>(first.rows[19][60]), 188);
  EXPECT_EQ(first.attr(12, 20), 0x07);
  EXPECT_EQ(screen_state().hidden, 1);  // hidden again after the dialog
}

// All 50 characters are typed and the name ends at "Springf", with its 40th. The 13 characters of
// the prefix are outside the limit, so userid holds 53.
TEST_F(OwnerTest, NameIsCutTo40Characters) {
  std::string name = "Fifty Character Motor Company of Springfield Ohio!";
  ASSERT_EQ(name.size(), 50u);
  watch.push_text((name + "\r").c_str());
  init();
  EXPECT_EQ(std::string(config.userid), "Property of  " + name.substr(0, 40));
  EXPECT_EQ(read_file("config.93"), scrambled_owner("Property of  " + name.substr(0, 40)) + "\n");
}

struct WriteCase {
  const char* name;
  std::string before;  // "-" : no file
  std::string after;
};
// gtest finds this through the namespace of WriteCase and prints the case's name in messages, not
// its raw bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class OwnerLineWriteTest : public OwnerTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(OwnerLineWriteTest, KeepsEveryOtherByteAndIsReadBackNextTime) {
  const WriteCase& c = GetParam();
  if (c.before != "-") write_file("config.93", c.before);
  watch.push_text("Acme Motors\r");
  init();
  EXPECT_EQ(std::string(config.userid), kAcme);
  EXPECT_EQ(read_file("config.93"), c.after);
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir())) (void)e, ++files;
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";

  // The next start reads the owner line and does not ask.
  reset_program_state();
  init();
  // Read back from the file, the owner ends in a blank that the name taken from the dialog lacks.
  EXPECT_EQ(std::string(config.userid), kAcme + " ");
}

// The owner line replaces the last line starting with 'X' ahead of "*eof" or Ctrl-Z; without one
// it goes in at the end of that data, after a newline if the last line has none. It takes the line
// end of the file, CR LF or LF. In TheLastXLineTakesIt the first "X" stays and "X here" goes. Case
// names become test names, so they must be letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, OwnerLineWriteTest,
    ::testing::Values(
        WriteCase{"ReplacesTheXLine", "# c\r\nY;93\r\nX\r\nM;A Motors;amake;\r\nm; Hello\r\n",
                  "# c\r\nY;93\r\n" + kAcmeLine + "\r\nM;A Motors;amake;\r\nm; Hello\r\n"},
        WriteCase{"ReplacesALongerXLine", "Y;93\nX owner line goes here\nM;A;a;\n",
                  "Y;93\n" + kAcmeLine + "\nM;A;a;\n"},
        WriteCase{"LongerThanTheXLineLosesNothing", "X\nM;A;a;\nM;B;b;\n",
                  kAcmeLine + "\nM;A;a;\nM;B;b;\n"},
        WriteCase{"XOnTheLastLineWithoutNewline", "Y;93\nX", "Y;93\n" + kAcmeLine + "\n"},
        WriteCase{"NoXLineGoesAtTheEnd", "Y;93\nM;A;a;\n", "Y;93\nM;A;a;\n" + kAcmeLine + "\n"},
        WriteCase{"NoXLineAndNoFinalNewline", "Y;93", "Y;93\n" + kAcmeLine + "\n"},
        WriteCase{"NoXLineGoesBeforeTheEofMarker", "Y;93\n*eof\nnotes\n",
                  "Y;93\n" + kAcmeLine + "\n*eof\nnotes\n"},
        WriteCase{"NoXLineGoesBeforeCtrlZ", "Y;93\r\n\x1a", "Y;93\r\n" + kAcmeLine + "\r\n\x1a"},
        WriteCase{"XLineAfterTheEofMarkerIsNotData", "Y;93\n*eof\nX\n",
                  "Y;93\n" + kAcmeLine + "\n*eof\nX\n"},
        WriteCase{"TheLastXLineTakesIt", "# x\nX\nY;93\nX here\n",
                  "# x\nX\nY;93\n" + kAcmeLine + "\n"},
        WriteCase{"NoFileMakesOne", "-", kAcmeLine + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Someone edits the configuration while the name dialog waits: the owner
// line must go where the 'X' line is then, and every edited byte stay.
class EditingKeys : public WatchingKeys {
 public:
  // Runs once, at the first key asked, because exchange empties it before the call. By then init()
  // has found no owner in the old file and the dialog is up.
  std::function<void()> edit;
  int next_key() override {
    if (edit) std::exchange(edit, nullptr)();
    return WatchingKeys::next_key();
  }
};

struct EditCase {
  const char* name;
  std::string at_start, edited, after;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class OwnerLineAfterEditTest : public OwnerTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(OwnerLineAfterEditTest, GoesWhereTheXLineIsAtWriteTime) {
  const EditCase& c = GetParam();
  write_file("config.93", c.at_start);
  EditingKeys keys;
  keys.edit = [&] { write_file("config.93", c.edited); };
  keys.push_text("Acme Motors\r");
  keyboard_set_source(&keys);
  init();
  EXPECT_EQ(read_file("config.93"), c.after);
  reset_program_state();
  init();
  EXPECT_EQ(std::string(config.userid), kAcme + " ") << "the next start must not ask again";
}

// In the first case 'X' stands at byte 12 at the start and at byte 30 after the edit; a position
// kept from the first read would put the owner line into the word "much". With the 'X' line
// removed, the line goes to the end.
INSTANTIATE_TEST_SUITE_P(
    Edits, OwnerLineAfterEditTest,
    ::testing::Values(
        EditCase{"LongerTitleBeforeTheXLine", "Y;93\nM;A;a;\nX\nm; Hello\n",
                 "Y;93\nM;A much longer title;a;\nX\nm; Hello\n",
                 "Y;93\nM;A much longer title;a;\n" + kAcmeLine + "\nm; Hello\n"},
        EditCase{"LineAddedAboveTheXLine", "Y;93\nX\n", "Y;93\nM;New;new;\nX\n",
                 "Y;93\nM;New;new;\n" + kAcmeLine + "\n"},
        EditCase{"XLineRemoved", "Y;93\nX\nM;A;a;\n", "Y;93\nM;A;a;\n",
                 "Y;93\nM;A;a;\n" + kAcmeLine + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Renaming a new file over config.93 itself would turn the link into a plain file and leave the
// shared one old, so both the link and its target are checked.
TEST_F(OwnerTest, ALinkedConfigurationStaysALink) {
  write_file("shared/config.93", "Y;93\nX\n");
  std::filesystem::create_symlink("shared/config.93", dir() + "/config.93");
  watch.push_text("Acme Motors\r");
  init();
  EXPECT_TRUE(std::filesystem::is_symlink(dir() + "/config.93"));
  EXPECT_EQ(read_file("shared/config.93"), "Y;93\n" + kAcmeLine + "\n");
}

TEST_F(OwnerTest, UnreadableConfigurationShowsIoErrorAndUsesTheNameForThisRun) {
  // A directory under the file's name cannot be read as a file even by root, so this failure needs
  // no permission bits.
  std::filesystem::create_directory(dir() + "/config.93");
  watch.push_text("Acme Motors\r");
  watch.push(' ');  // dismisses the box that holds the note on screen
  init();
  EXPECT_EQ(std::string(config.userid), kAcme);
  expect_io_error_held();
  EXPECT_TRUE(std::filesystem::is_directory(dir() + "/config.93"));
}

// The old file has 210 bytes and the limit is 64, so the write breaks off partway. Had it gone
// straight into config.93, the old text would be lost.
TEST_F(OwnerTest, FailedWriteLeavesTheOldFileUntouched) {
  std::string old = "# " + std::string(200, '-') + "\nY;93\nX\n";
  write_file("config.93", old);
  // A file-size limit makes the new file's write fail, whoever runs the test.
  struct rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  // Lowering just the soft limit lets an ordinary user raise it again afterwards.
  small.rlim_cur = 64;
  // The default action of SIGXFSZ ends the process; ignored, it lets the write fail with an error
  // that the program can report.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  watch.push_text("Acme Motors\r");
  watch.push(' ');  // dismisses the box that holds the note on screen
  init();
  // The limit holds for the whole process, test output included, so it is lifted before any check
  // can print.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(read_file("config.93"), old);
  expect_io_error_held();
  EXPECT_EQ(std::string(config.userid), kAcme);
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir())) (void)e, ++files;
  EXPECT_EQ(files, 1u);
}

TEST_F(OwnerTest, UnwritableDirectoryShowsIoError) {
  write_file("config.93", "Y;93\nX\n");
  chmod(dir().c_str(), 0555);
  // Root may write whatever the mode says, so the write would succeed and the test would prove
  // nothing.
  if (access(dir().c_str(), W_OK) == 0) {
    chmod(dir().c_str(), 0755);
    GTEST_SKIP() << "permissions do not hold for this user";
  }
  watch.push_text("Acme Motors\r");
  watch.push(' ');  // dismisses the box that holds the note on screen
  init();
  // Write permission comes back before the checks, so that the directory can be emptied afterwards
  // even if one fails.
  chmod(dir().c_str(), 0755);
  EXPECT_EQ(read_file("config.93"), "Y;93\nX\n");
  expect_io_error_held();
}

class LogoTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    colours.logoatr = 0x71;
  }
};

TEST_F(LogoTest, ShowsNineteenLinesTheOwnerAndWaitsForAKey) {
  std::string picture;
  for (int k = 1; k <= 25; ++k) picture += "logo line " + std::to_string(k) + "\n";
  write_file("logo.dat", picture);
  std::snprintf(config.userid, sizeof config.userid, "%s", kAcme.c_str());
  keys({Flush, 'x'});
  logo();
  EXPECT_EQ(keys_left(), 0u);
  for (int k = 1; k <= 18; ++k)
    EXPECT_EQ(text_at(k, 2, 12), ("logo line " + std::to_string(k) + "  ").substr(0, 12)) << k;
  EXPECT_EQ(text_at(19, 2, 12), "logo line 19");
  EXPECT_EQ(text_at(20, 1, 78), std::string(78, ' '));
  EXPECT_EQ(text_at(19, 28, 24), kAcme);  // centred: 40 - 24 / 2
  EXPECT_EQ(text_at(24, 30, 24), "Hit any key to continue.");
  EXPECT_EQ(char_at(0, 0), 201);
  EXPECT_EQ(char_at(24, 79), 188);
  EXPECT_TRUE(rect_has_attr(0, 0, 24, 79, 0x71));
  EXPECT_NE(row_text(21).find("Version 1.0"), std::string::npos);
  EXPECT_NE(text_at(23, 4, 70), std::string(70, ' '));
}

// From column 2, 78 characters reach column 79, where the right border belongs; 77 of them stay
// visible and the border has the last cell.
TEST_F(LogoTest, FrameIsDrawnAgainOverAWidePicture) {
  write_file("logo.dat", std::string(78, '#') + "\n");
  keys({Flush, 'x'});
  logo();
  EXPECT_EQ(text_at(1, 2, 77), std::string(77, '#'));
  EXPECT_EQ(char_at(1, 79), 186);
}

// The frame is still drawn, but the owner and the key prompt are left out.
TEST_F(LogoTest, MissingPictureIsReportedWithoutWaiting) {
  std::snprintf(config.userid, sizeof config.userid, "%s", kAcme.c_str());
  logo();  // no key scripted: it must not wait
  EXPECT_EQ(text_at(5, 20, 20), "IO error on logo.dat");
  EXPECT_EQ(row_text(19).find("Property"), std::string::npos);
  EXPECT_EQ(row_text(24).find("Hit any key"), std::string::npos);
  EXPECT_EQ(char_at(0, 0), 201);
}

}  // namespace
}  // namespace pricedesk
