// A data file of the catalogue replaced by a FIFO that nobody writes: the
// program must not wait on it.  It is refused as a missing file is, with
// the same screens and messages, and the walk goes on to the end.
#include <sys/stat.h>

#include <filesystem>

#include "app/hostile_keys.h"
#include "app/program.h"
#include "support/harness.h"

namespace pricedesk::test {
namespace {

namespace fs = std::filesystem;
using namespace key;

// Title; Price Auto with the first make file, make, model and style, and
// F1 help on the options screen; back on the main menu the guide, the
// order form, the read-me and the logo; the exit key.
std::vector<int> walk_past_every_file() {
  return {Enter, Down, Enter, Enter, Enter, Enter, Enter, F1,    Esc,     Esc, Esc,
          Esc,   Esc, Esc,   Up,    Enter, Esc,   Down,  Down,  Down,    Down, Enter,
          Esc,   Down, Enter, Esc,  Up,    Up,    Enter, Esc,   CtrlF10, Esc, CtrlF10};
}

class FifoDataFile : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    copy_fixture("catalogue/data", ".");
    write_file("logo.dat", "  PRICE DESK\n");
    for (const char* text : {"guide.txt", "order.txt", "readme.txt", "helpfile.txt"})
      write_file(text, std::string(text) + "\nsecond line\n");
  }

  // Every screen the walk waited on.
  std::string screens_of_walk(const char* file) {
    test::reset_program_state();
    mainmenu = MainMenu{};
    WalkKeys walk(walk_past_every_file());
    walk.keep_screens();
    keyboard_set_source(&walk);
    run_watched(std::string("the program on a FIFO as ") + file);
    keyboard_set_source(&keys_);
    std::string screens;
    for (int row = 0; row < 25; ++row) screens += row_text(row) + "\n";
    return walk.screens() + screens;
  }
};

TEST_F(FifoDataFile, IsRefusedLikeAMissingFile) {
  struct Case {
    const char* file;
    const char* message;  // shown when the walk reaches it
  };
  const Case cases[] = {
      {"config.93", "Enter Your/Company Name"},
      {"option.93", "IO error on option.YR file."},
      {"domestic.93", "IO error on make file."},
      {"styles/SEDAN4S", "NO INFORMATION FOR THIS MODEL"},
      {"helpfile.txt", "No help file"},
      {"guide.txt", "IO error or no file."},
      {"order.txt", "IO error or no file."},
      {"logo.dat", "SELECT OPTION"},
  };
  for (const Case& c : cases) {
    std::string kept = read_file(c.file);
    fs::remove(c.file);
    std::string missing = screens_of_walk(c.file);
    ASSERT_EQ(::mkfifo(c.file, 0644), 0) << c.file;
    std::string fifo = screens_of_walk(c.file);
    EXPECT_NE(fifo.find(c.message), std::string::npos) << c.file << "\n" << fifo;
    EXPECT_TRUE(fifo == missing) << c.file << ": the screens differ from a missing file's";
    fs::remove(c.file);
    write_file(c.file, kept);
  }
}

}  // namespace
}  // namespace pricedesk::test
