// Faults of the data folder a user meets: a data file that cannot be read,
// a make file deleted while the program has it open, a data folder that
// cannot be written.  The program says so where it has a message for it,
// and goes on to the end of the walk.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/hostile_keys.h"
#include "app/program.h"
#include "support/harness.h"

namespace pricedesk::test {
namespace {

namespace fs = std::filesystem;
using namespace key;

class DataFolderFault : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    copy_fixture("catalogue/data", ".");
    mainmenu = MainMenu{};
  }

  // Runs the program over the walk; true when it ended by its exit key
  // (not by running out of keys somewhere inside).
  bool run(WalkKeys& walk) {
    walk.keep_screens();
    walk.push({Esc, Esc, Esc, Esc, Esc, Esc, CtrlF10});
    keyboard_set_source(&walk);
    bool ended = true;
    try {
      run_menu_loop();
    } catch (const KeysExhausted&) {
      ended = false;
    }
    keyboard_set_source(&keys_);
    return ended;
  }

  static bool as_root() { return ::geteuid() == 0; }
};

// Title screen, Price Auto, the first make file; the make list is showing.
const std::vector<int> kToMakeList = {Enter, Down, Enter, Enter};

TEST_F(DataFolderFault, StyleFileThatCannotBeRead) {
  // A folder where the file should be: opening it works, reading it does not
  // (chmod 000 would not stop root).
  fs::remove("styles/SEDAN4S");
  fs::create_directory("styles/SEDAN4S");
  WalkKeys walk(kToMakeList);
  walk.push({Enter, Enter, Enter, Down, Enter});  // Sedan, the message, then Coupe
  EXPECT_TRUE(run(walk));
  EXPECT_TRUE(walk.showed("NO INFORMATION FOR THIS MODEL"));
  EXPECT_TRUE(walk.showed("AVALON COUPE 2DR")) << "the next model no longer loads";
}

TEST_F(DataFolderFault, UniversalOptionFileThatCannotBeRead) {
  if (as_root()) {
    fs::remove("option.93");
    fs::create_directory("option.93");
  } else {
    fs::permissions("option.93", fs::perms::none);
  }
  WalkKeys walk(kToMakeList);
  walk.push({Enter, Enter, Enter, F8, Enter});
  EXPECT_TRUE(run(walk));
  if (!as_root()) {
    EXPECT_TRUE(walk.showed("IO error on option.YR file."));
  }
}

TEST_F(DataFolderFault, MakeFileDeletedWhileOpen) {
  // Brightline's models have their data inside the make file: the open
  // file still reads after its name is gone.
  WalkKeys walk(kToMakeList);
  walk.then([] { fs::remove("domestic.93"); });
  walk.push({Down, Down, Enter, Enter});
  EXPECT_TRUE(run(walk));
  EXPECT_TRUE(walk.showed("BRIGHTLINE WAGON 5DR"));
}

TEST_F(DataFolderFault, OwnerNameInReadOnlyFolder) {
  if (as_root()) GTEST_SKIP() << "root writes into a read-only folder; run as a user to check";
  std::string config = read_file("config.93");
  std::string without_owner = config.substr(0, config.find("\nU;") + 1);
  write_file("config.93", without_owner);
  fs::permissions(dir(), fs::perms::owner_read | fs::perms::owner_exec);
  WalkKeys walk({});
  for (const char* c = "Acme Motors"; *c; ++c) walk.push({static_cast<unsigned char>(*c)});
  walk.push({Enter, Enter});
  EXPECT_TRUE(run(walk));
  fs::permissions(dir(), fs::perms::owner_all);
  EXPECT_TRUE(walk.showed("IO error on config.dat"));
  EXPECT_EQ(read_file("config.93"), without_owner);
}

}  // namespace
}  // namespace pricedesk::test
