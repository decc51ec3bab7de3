#include "platform/dosfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <string>
#include <vector>

#include "support/harness.h"

namespace pricedesk::test {
namespace {

class DosFiles : public ProgramTest {
 protected:
  // Every line dos_gets gives, in order.
  std::vector<std::string> lines_of(const char* name, int size = 256) {
    std::vector<std::string> lines;
    DosFile* f = dos_open(name, "r");
    // The marker line keeps a failed open distinct from an empty file, which gives no lines at
    // all.
    if (!f) return {"<not opened>"};
    std::vector<char> buf(static_cast<size_t>(size));
    while (dos_gets(buf.data(), size, f)) lines.emplace_back(buf.data());
    dos_close(f);
    return lines;
  }
};

// The bytes of a file as the readers hold them: any length, the empty one
// included, with the padding past the end zero, whether the bytes were
// read from a file or given.
TEST_F(DosFiles, FileBytesKeepZeroPaddingPastTheirEnd) {
  for (const std::string& given : {std::string(), std::string("ab\n"), std::string(5000, 'x')}) {
    SCOPED_TRACE(given.size());
    FileBytes bytes;
    bytes = given;
    write_file("data.txt", given);
    DosFile* read = dos_open("data.txt", "r");
    ASSERT_NE(read, nullptr);
    for (const FileBytes* b : {&bytes, &read->bytes}) {
      ASSERT_EQ(b->size(), given.size());
      EXPECT_EQ(std::string_view(*b), given);
      for (size_t i = 0; i < FileBytes::kPadding; ++i) EXPECT_EQ(b->data()[given.size() + i], 0) << i;
    }
    dos_close(read);
  }
}

TEST_F(DosFiles, NamesResolveWhateverTheCaseOfEachComponent) {
  write_file("Data/Sub/FILE.TXT", "found\n");
  using L = std::vector<std::string>;
  EXPECT_EQ(lines_of("Data/Sub/FILE.TXT"), L{"found\n"});
  EXPECT_EQ(lines_of("data\\sub\\file.txt"), L{"found\n"});
  EXPECT_EQ(lines_of("DATA\\SUB\\File.Txt"), L{"found\n"});
  EXPECT_EQ(lines_of("data/missing/file.txt"), L{"<not opened>"});
  // The result carries the spelling found on disk, with forward slashes, not the spelling asked
  // for.
  EXPECT_EQ(dos_resolve("data\\SUB\\file.txt"), "Data/Sub/FILE.TXT");
}

TEST_F(DosFiles, AnExactNameWinsOverOneDifferingInCase) {
  write_file("guide.txt", "lower\n");
  // Needs a file system that tells case apart; otherwise this write would replace the first file.
  write_file("GUIDE.TXT", "upper\n");
  using L = std::vector<std::string>;
  EXPECT_EQ(lines_of("GUIDE.TXT"), L{"upper\n"});
  EXPECT_EQ(lines_of("guide.txt"), L{"lower\n"});
}

TEST_F(DosFiles, TextModeDropsCarriageReturnsAndStopsAtCtrlZ) {
  // The literal is split after \x1a because a hex escape swallows the hex digits that follow it,
  // and the "a" of "after" is one.
  write_file("a.txt", "one\r\nt\rwo\r\r\nthree\x1a" "after\nmore\n");
  using L = std::vector<std::string>;
  EXPECT_EQ(lines_of("a.txt"), (L{"one\n", "two\n", "three"}));
  write_file("b.txt", "\x1a" "hidden\n");
  EXPECT_TRUE(lines_of("b.txt").empty());
  write_file("c.txt", "no newline at end");
  EXPECT_EQ(lines_of("c.txt"), L{"no newline at end"});
}

TEST_F(DosFiles, LongLinesComeInPiecesOfTheBufferSize) {
  write_file("a.txt", "abcde\r\nfgh\r\n");
  using L = std::vector<std::string>;
  // A size of 4 leaves room for three characters and the terminator. The dropped carriage return
  // takes no room, so "fgh" fills a piece and its newline comes alone.
  EXPECT_EQ(lines_of("a.txt", 4), (L{"abc", "de\n", "fgh", "\n"}));
}

TEST_F(DosFiles, PositionsAreRawByteOffsets) {
  write_file("m.dat", "first\r\nsecond\r\nthird\x1a");
  DosFile* f = dos_open("M.DAT", "r");
  ASSERT_NE(f, nullptr);
  char buf[64];
  ASSERT_NE(dos_gets(buf, sizeof buf, f), nullptr);
  EXPECT_EQ(dos_tell(f), 7);  // "first\r\n" is 7 bytes on disk
  ASSERT_NE(dos_gets(buf, sizeof buf, f), nullptr);
  long third = dos_tell(f);
  // 7 bytes for the first line and 8 for "second\r\n".
  EXPECT_EQ(third, 15);
  ASSERT_NE(dos_gets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "third");
  EXPECT_EQ(dos_gets(buf, sizeof buf, f), nullptr);  // ended by Ctrl-Z
  // Going back to a remembered position reads on from there, Ctrl-Z or not.
  ASSERT_EQ(dos_seek(f, 7), 0);
  ASSERT_NE(dos_gets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "second\n");
  ASSERT_EQ(dos_seek(f, third), 0);
  ASSERT_NE(dos_gets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "third");
  dos_close(f);
}

// A file read whole at open is not touched by what happens to it on disk
// later, and positions beyond what was read give nothing, not bytes past it.
TEST_F(DosFiles, AFileChangedOrTruncatedWhileOpenReadsAsItWasAtOpen) {
  write_file("m.dat", "first\r\nsecond\r\nthird\r\n");
  DosFile* f = dos_open("m.dat", "r");
  ASSERT_NE(f, nullptr);
  char buf[64];
  ASSERT_NE(dos_gets(buf, sizeof buf, f), nullptr);
  // Three bytes is short of the read position, 7, so the next line can only come from what was
  // held since the open.
  ASSERT_EQ(::truncate("m.dat", 3), 0);
  ASSERT_NE(dos_gets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "second\n");
  write_file("m.dat", std::string(4096, 'x'));
  ASSERT_NE(dos_gets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "third\n");
  EXPECT_EQ(dos_gets(buf, sizeof buf, f), nullptr);
  // The file held 7 + 8 + 7 = 22 bytes at open, so these positions all lie past its end. Seeking
  // there succeeds, and only the read gives nothing.
  for (long beyond : {24L, 25L, 4000L}) {
    ASSERT_EQ(dos_seek(f, beyond), 0);
    EXPECT_EQ(dos_gets(buf, sizeof buf, f), nullptr) << beyond;
    EXPECT_EQ(dos_tell(f), beyond);
  }
  EXPECT_NE(dos_seek(f, -1), 0);
  dos_close(f);
}

// The bound is checked on the size and on what is read, so a file at the
// bound opens and one byte more is refused the way a missing file is.
TEST_F(DosFiles, AFileBeyondTheSizeBoundIsNotOpened) {
  write_file("big.dat", "line\n");
  // Growing a file with truncate fills it with zero bytes, so the first line stays readable.
  ASSERT_EQ(::truncate("big.dat", static_cast<off_t>(kDosFileMaxBytes)), 0);
  DosFile* f = dos_open("big.dat", "r");
  ASSERT_NE(f, nullptr);
  char buf[8];
  ASSERT_NE(dos_gets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "line\n");
  dos_close(f);
  ASSERT_EQ(::truncate("big.dat", static_cast<off_t>(kDosFileMaxBytes) + 1), 0);
  errno = 0;
  EXPECT_EQ(dos_open("big.dat", "r"), nullptr);
  EXPECT_EQ(errno, EFBIG);
}

TEST_F(DosFiles, DirectoriesAndMissingFilesAreNotOpened) {
  ::mkdir("folder", 0755);
  EXPECT_EQ(dos_open("folder", "r"), nullptr);
  EXPECT_EQ(dos_open("FOLDER", "r"), nullptr);
  EXPECT_EQ(dos_open("nothing.txt", "r"), nullptr);
  EXPECT_EQ(dos_open("", "r"), nullptr);
}

TEST_F(DosFiles, AppendCreatesAMissingFileAndResolvesTheName) {
  write_file("CONFIG.93", "X\n");
  // The lower-case name must reach the existing CONFIG.93 and not start a second file beside it.
  DosFile* f = dos_open("config.93", "a");
  ASSERT_NE(f, nullptr);
  std::fputs("Zowner\n", f->fp);
  dos_close(f);
  EXPECT_EQ(read_file("CONFIG.93"), "X\nZowner\n");
  f = dos_open("new.txt", "a");
  ASSERT_NE(f, nullptr);
  dos_close(f);
  EXPECT_TRUE(file_exists("new.txt"));
}

mode_t mode_of(const char* name) {
  struct stat st{};
  ::stat(name, &st);
  // The mask drops the file type bits, which st_mode holds as well.
  return st.st_mode & 07777;
}

size_t entries_here() {
  size_t n = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) (void)e, ++n;
  return n;
}

TEST_F(DosFiles, ReplacedFilesKeepTheirPermissionsAndLeaveNothingBeside) {
  write_file("config.93", "old\r\n");
  ::chmod("config.93", 0640);
  EXPECT_EQ(replace_file("config.93", std::string("new\0bytes", 9)), std::nullopt);
  EXPECT_EQ(read_file("config.93"), std::string("new\0bytes", 9));
  EXPECT_EQ(mode_of("config.93"), 0640u);
  EXPECT_EQ(replace_file("fresh.txt", "made\n"), std::nullopt);
  EXPECT_EQ(mode_of("fresh.txt"), 0644u);
  EXPECT_EQ(entries_here(), 2u) << "no temporary file is left behind";

  std::string why = replace_file("no-such-folder/file.txt", "x").value_or("");
  EXPECT_NE(why.find("cannot create a temporary file beside it"), std::string::npos) << why;
}

TEST_F(DosFiles, WholeFilesAreReadByteForByteAndAMissingOneSaysSo) {
  std::string bytes("a\r\n\x1a\0z", 6);
  write_file("data.93", bytes);
  // Old contents must be replaced, not added to.
  std::string got = "stale";
  ASSERT_TRUE(read_whole_file("data.93", got));
  EXPECT_EQ(got, bytes);
  EXPECT_FALSE(read_whole_file("missing.93", got));
  EXPECT_EQ(errno, ENOENT);
  ::mkdir("folder", 0755);
  EXPECT_FALSE(read_whole_file("folder", got));
  // A directory fails with a different errno, so a caller can tell "not there" from "there but
  // unreadable".
  EXPECT_NE(errno, ENOENT);
}

// Read whole as a data file is: a file over the bound is not read at all,
// so a configuration file gone wrong cannot take the memory with it.
TEST_F(DosFiles, AWholeFileReadHasTheDataFilesBound) {
  write_file("big.93", "");
  ASSERT_EQ(::truncate("big.93", static_cast<off_t>(kDosFileMaxBytes) + 1), 0);
  std::string got = "stale";
  EXPECT_FALSE(read_whole_file("big.93", got));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_TRUE(got.empty());
  ASSERT_EQ(::truncate("big.93", static_cast<off_t>(kDosFileMaxBytes)), 0);
  EXPECT_TRUE(read_whole_file("big.93", got));
  EXPECT_EQ(got.size(), kDosFileMaxBytes);
}

}  // namespace
}  // namespace pricedesk::test
