// Faults of the data folder a user meets: a data file that cannot be read,
// a make file deleted while the program has it open, a data folder that
// cannot be written.  The program says so where it has a message for it,
// and goes on to the end of the walk.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

  // Runs the check where the test's folder cannot be written and files
  // without read rights cannot be read: as this user with the folder made
  // read-only, or, when the tests run as root (whom no mode stops), in a
  // child process that has become "nobody".
  template <class Check>
  void as_user_without_rights(Check check) {
    if (::geteuid() != 0) {
      fs::permissions(dir(), fs::perms::owner_read | fs::perms::owner_exec);
      bool ok = check();
      fs::permissions(dir(), fs::perms::owner_all);
      EXPECT_TRUE(ok);
      return;
    }
    fs::permissions(dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(kCannotDropRoot);
      ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotDropRoot) GTEST_SKIP() << "could not become nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check failed as user nobody";
  }
  static constexpr uid_t kNobody = 65534;
  static constexpr int kCannotDropRoot = 77;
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

TEST_F(DataFolderFault, UniversalOptionFileThatIsAFolder) {
  fs::remove("option.93");
  fs::create_directory("option.93");
  // Opening it works, reading it does not: told like a missing file.
  WalkKeys walk(kToMakeList);
  EXPECT_TRUE(run(walk));
  EXPECT_TRUE(walk.showed("IO error on option.YR file."));
}

TEST_F(DataFolderFault, UniversalOptionFileWithoutReadRight) {
  fs::permissions("option.93", fs::perms::none);
  as_user_without_rights([this] {
    WalkKeys walk(kToMakeList);
    walk.push({Enter});
    return run(walk) && walk.showed("IO error on option.YR file.");
  });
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
  std::string config = read_file("config.93");
  std::string without_owner = config.substr(0, config.find("\nU;") + 1);
  write_file("config.93", without_owner);
  as_user_without_rights([&] {
    WalkKeys walk({});
    for (const char* c = "Acme Motors"; *c; ++c) walk.push({static_cast<unsigned char>(*c)});
    walk.push({Enter, Enter});
    // The error line is written where the cursor stands and the title
    // screen covers it at once; the name serves this run only.
    return run(walk) && walk.showed("Acme Motors") && read_file("config.93") == without_owner;
  });
}

}  // namespace
}  // namespace pricedesk::test
