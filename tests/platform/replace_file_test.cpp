// Whole-file rewrites through symbolic links, and the temporary files that
// a rewrite cut short leaves behind.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "platform/dosfile.h"
#include "support/harness.h"

namespace pricedesk::test {
namespace {

namespace fs = std::filesystem;

// The tests hand replace_file bare names but check through dir() paths, so they rely on the
// working directory being dir().
class ReplaceFile : public ProgramTest {
 protected:
  // Lists dot files too, so comparing the exact set also catches a temporary file left behind.
  // Subfolders appear by name only and are not entered.
  std::set<std::string> names_in(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir() + "/" + folder))
      names.insert(e.path().filename().string());
    return names;
  }
  // A failed assertion here returns from this helper only; the calling test carries on.
  void make_old(const std::string& name, time_t seconds_ago) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - seconds_ago;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
  }
};

TEST_F(ReplaceFile, ThroughLinksTheTargetIsReplacedAndTheLinksStay) {
  write_file("real/config.93", "old\n");
  fs::create_symlink("real/config.93", dir() + "/direct");
  // A relative target is resolved from the link's own folder, so chain goes to direct and then to
  // real/config.93, two hops.
  fs::create_symlink("direct", dir() + "/chain");
  fs::create_symlink(dir() + "/real/config.93", dir() + "/absolute");
  for (const char* link : {"direct", "chain", "absolute"}) {
    // The text differs on each pass, so content left by the previous link cannot satisfy the
    // check.
    std::string text = std::string("via ") + link + "\n";
    ASSERT_EQ(replace_file(link, text), std::nullopt) << link;
    EXPECT_TRUE(fs::is_symlink(dir() + "/" + link)) << link;
    EXPECT_EQ(read_file("real/config.93"), text) << link;
  }
  EXPECT_EQ(names_in("real"), std::set<std::string>{"config.93"});
  EXPECT_EQ(names_in("."), (std::set<std::string>{"real", "direct", "chain", "absolute"}));
}

TEST_F(ReplaceFile, ALinkToNothingYetMakesItsTarget) {
  fs::create_directory(dir() + "/real");
  // The link can be made before its target exists, but the folder real must already be there to
  // take the new file.
  fs::create_symlink("real/fresh.txt", dir() + "/fresh.txt");
  ASSERT_EQ(replace_file("fresh.txt", "made\n"), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(dir() + "/fresh.txt"));
  EXPECT_EQ(read_file("real/fresh.txt"), "made\n");
}

TEST_F(ReplaceFile, ALinkLoopIsRefusedAndChangesNothing) {
  fs::create_symlink("b", dir() + "/a");
  fs::create_symlink("a", dir() + "/b");
  EXPECT_NE(replace_file("a", "x"), std::nullopt);
  // is_symlink looks at the link itself, so the loop does not make this check fail.
  EXPECT_TRUE(fs::is_symlink(dir() + "/a"));
  EXPECT_EQ(names_in("."), (std::set<std::string>{"a", "b"}));
}

TEST_F(ReplaceFile, StaleTemporaryFilesOfTheSameFileAreRemoved) {
  write_file("config.93", "old\n");
  struct Left {
    const char* name;
    time_t age;
    bool removed;
  };
  // Removal needs both a matching name, a dot, the file's name, a dot and six letters or digits,
  // and enough age: 120 seconds is old enough, 0 is not.
  const Left left[] = {
      {".config.93.Ab12Cd", 3600, true},   // a killed rewrite, an hour ago
      {".config.93.zzzzzz", 120, true},    // two minutes ago
      {".config.93.Fresh1", 0, false},     // may be a rewrite running now
      {".config.93.bak", 3600, false},     // not one of ours
      {".config.93.Ab12C-", 3600, false},  // not a temporary name
      {".option.93.Ab12Cd", 3600, false},  // another file's
      {"config.93.Ab12Cd", 3600, false},
  };
  for (const Left& l : left) {
    write_file(l.name, "partial");
    // Ageing must follow the write, which sets the modification time to now.
    make_old(l.name, l.age);
  }
  ASSERT_EQ(replace_file("config.93", "new\n"), std::nullopt);
  EXPECT_EQ(read_file("config.93"), "new\n");
  for (const Left& l : left) EXPECT_EQ(file_exists(l.name), !l.removed) << l.name;
}

TEST_F(ReplaceFile, ATemporaryFileSomeRewriteHoldsIsKeptHoweverOld) {
  write_file("config.93", "old\n");
  write_file(".config.93.Held01", "being written");
  // At this age an unlocked file of such a name is removed, so only the lock can explain its
  // survival.
  make_old(".config.93.Held01", 3600);
  int held = ::open((dir() + "/.config.93.Held01").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // An flock lock belongs to this open descriptor, so it conflicts with a separate open even
  // within the same process, and it lasts until the close.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_EQ(replace_file("config.93", "new\n"), std::nullopt);
  EXPECT_TRUE(file_exists(".config.93.Held01"));
  ::close(held);
}

TEST_F(ReplaceFile, StaleTemporaryFilesAreLookedForBesideTheLinkTarget) {
  write_file("real/config.93", "old\n");
  // The leftover lies only in the target's folder, so a search beside the link would miss it.
  write_file("real/.config.93.Ab12Cd", "partial");
  make_old("real/.config.93.Ab12Cd", 3600);
  fs::create_symlink("real/config.93", dir() + "/config.93");
  ASSERT_EQ(replace_file("config.93", "new\n"), std::nullopt);
  EXPECT_EQ(names_in("real"), std::set<std::string>{"config.93"});
}

}  // namespace
}  // namespace pricedesk::test
