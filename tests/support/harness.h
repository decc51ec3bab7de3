// Test support: every test runs in a fresh temporary directory with all
// program-wide state reset, a scripted keyboard and the printer sent to a
// file there.  Screens are read back from the 25x80 cell buffer.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/reset.h"
#include "support/scripted_keys.h"

namespace pricedesk::test {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Keys for the screen under test; Flush marks where a type-ahead flush stops.
  void keys(std::initializer_list<int> codes);
  void type(const char* text);  // each byte a key
  static constexpr int Flush = ScriptedKeys::kFlushBarrier;
  size_t keys_left() const { return keys_.remaining(); }

  // Files in the test's directory.
  void write_file(const std::string& name, const std::string& content);
  std::string read_file(const std::string& name) const;
  bool file_exists(const std::string& name) const;
  // Copies tests/fixtures/<name> (a file or a directory's files) here.
  void copy_fixture(const std::string& name, const std::string& as = "");
  const std::string& dir() const { return dir_; }

  // What has been printed so far (raw bytes, with "\r\n"), and clearing it.
  std::string printed() const;
  void clear_printed();
  void printer_unavailable();  // opening the printer fails from now on

  ScriptedKeys keys_;

 private:
  std::string dir_, old_cwd_;
};

// Screen readers.
std::string row_text(int row);                           // 80 characters
std::string text_at(int row, int col, int length);
uint8_t attr_at(int row, int col);
unsigned char char_at(int row, int col);
// The whole screen as 25 lines of text, for failure messages.
std::string screen_dump();
// True when every cell of the rectangle has the attribute.
bool rect_has_attr(int top, int left, int bottom, int right, uint8_t attr);

}  // namespace pricedesk::test
