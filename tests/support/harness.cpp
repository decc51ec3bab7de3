/*
 * Gives each test a clean program: state back to defaults, a temporary working directory, a
 * scripted keyboard and a printer that is a file. SetUp builds this and TearDown takes it apart in
 * an order that lets the directory be deleted. The file helpers work on paths below that
 * directory, and the screen readers decode the cell buffer, all of them through text_at, char_at
 * or attr_at.
 */
#include "support/harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/program.h"
#include "catalogue/state.h"
#include "pricebook/pricebook.h"
#include "app/quotescreens.h"
#include "selection/buildlog.h"
#include "selection/state.h"
#include "shell/state.h"

namespace fs = std::filesystem;

namespace pricedesk::test {

void reset_program_state() {
  switches = Switches{};
  config = Config{};
  colours = Colours{};
  // The open file must be closed before the next line overwrites the only handle kept here.
  if (catalogue.makesfp) dos_close(catalogue.makesfp);
  catalogue = CatalogueState{};
  selection = SelectionState{};
  buildlog = BuildLog{};
  quotes_ui = QuotesUi{};
  mainmenu = MainMenu{};
  release_pricebooks();
  release_univdata();
  book = PriceBookState{};
  screen_reset();
}

void ProgramTest::SetUp() {
  reset_program_state();
  // mkdtemp replaces the X characters in place, so it needs a writable array and not a string
  // literal.
  char tmpl[] = "/tmp/pricedesk-test-XXXXXX";
  const char* made = ::mkdtemp(tmpl);
  ASSERT_NE(made, nullptr);
  dir_ = made;
  old_cwd_ = fs::current_path().string();
  fs::current_path(dir_);
  ::setenv("PRICEDESK_PRINTER", (dir_ + "/printer.out").c_str(), 1);
  keyboard_set_source(&keys_);
  disp_open();
}

void ProgramTest::TearDown() {
  // The key script is a member of the fixture and dies with it, so the keyboard must let go of it
  // first.
  keyboard_set_source(nullptr);
  reset_program_state();
  // The saved directory is restored before the temporary one is removed, as the process would
  // otherwise stand in a deleted directory.
  fs::current_path(old_cwd_);
  std::error_code ec;
  // A test may have left the directory read-only, which would stop its entries from being removed.
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(dir_, ec);
}

void ProgramTest::keys(std::initializer_list<int> codes) {
  for (int k : codes) keys_.push(k);
}

void ProgramTest::type(const char* text) { keys_.push_text(text); }

void ProgramTest::write_file(const std::string& name, const std::string& content) {
  fs::path p = fs::path(dir_) / name;
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << content;
}

// A missing file reads as an empty string, so printed() returns one when nothing has been printed.
std::string ProgramTest::read_file(const std::string& name) const {
  std::ifstream in(fs::path(dir_) / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool ProgramTest::file_exists(const std::string& name) const {
  return fs::exists(fs::path(dir_) / name);
}

void ProgramTest::copy_fixture(const std::string& name, const std::string& as) {
  fs::path src = fs::path(PRICEDESK_FIXTURES) / name;
  fs::path dst = fs::path(dir_) / (as.empty() ? fs::path(name).filename().string() : as);
  if (fs::is_directory(src)) {
    fs::create_directories(dst);
    fs::copy(src, dst, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  } else {
    if (dst.has_parent_path()) fs::create_directories(dst.parent_path());
    fs::copy_file(src, dst, fs::copy_options::overwrite_existing);
  }
}

std::string ProgramTest::printed() const { return read_file("printer.out"); }

void ProgramTest::clear_printed() {
  std::error_code ec;
  fs::remove(fs::path(dir_) / "printer.out", ec);
}

void ProgramTest::printer_unavailable() {
  ::setenv("PRICEDESK_PRINTER", (dir_ + "/no-such-dir/printer.out").c_str(), 1);
}

std::string row_text(int row) { return text_at(row, 0, kScreenCols); }

std::string text_at(int row, int col, int length) {
  std::string s;
  // Text stops at the right screen edge, so the result can be shorter than the length asked for.
  for (int c = col; c < col + length && c < kScreenCols; ++c) s += static_cast<char>(char_at(row, c));
  return s;
}

uint8_t attr_at(int row, int col) {
  // A cell is one word with the attribute in the high byte and the character in the low one:
  // 0x7141 means A in attribute 0x71.
  return static_cast<uint8_t>(disp_peekw(static_cast<unsigned>(row), static_cast<unsigned>(col)) >> 8);
}
unsigned char char_at(int row, int col) {
  return static_cast<unsigned char>(disp_peekw(static_cast<unsigned>(row), static_cast<unsigned>(col)) & 0xFF);
}

std::string screen_dump() {
  std::string s;
  for (int r = 0; r < kScreenRows; ++r) {
    std::string line = row_text(r);
    for (char& c : line)
      if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) c = '#';
    s += line + "\n";
  }
  return s;
}

bool rect_has_attr(int top, int left, int bottom, int right, uint8_t attr) {
  // Both corners are included, so 0, 0, 24, 79 covers the whole screen.
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c)
      if (attr_at(r, c) != attr) return false;
  return true;
}

}  // namespace pricedesk::test
