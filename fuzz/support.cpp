/*
 * Keeps fuzz inputs from affecting one another. The first reset() makes the process's working
 * folder and installs the one shared key script, with no screen backend; each reset() then puts
 * the program state back, empties script and folder, and opens the display again. A target writes
 * its files and pushes keys afterwards, and the screens take them through next_key() until the
 * script is empty and an exception unwinds them.
 */
#include "support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/screen.h"
#include "support/reset.h"
#include "workdir.h"

namespace fs = std::filesystem;

namespace pricedesk::fuzz {
namespace {

FuzzKeys script;
std::string workdir;

// Keys worth trying: every one some screen of the program reacts to.
constexpr int kKeys[] = {
    key::Enter, key::Esc,   key::Up,    key::Down,  key::PgUp, key::PgDn,  key::Home,
    key::End,   key::Left,  key::Right, key::F1,    key::F2,   key::F3,    key::F4,
    key::F5,    key::F6,    key::F7,    key::F8,    key::F9,   key::F10,   key::CtrlF8,
    key::CtrlF9, key::CtrlF10, key::Plus, key::Minus, key::Backspace, key::Tab, key::AltE,
    key::AltI,  key::AltP,  key::AltS,  key::AltL,  key::Ins,  key::Del,   ' ',
    '1',        '2',        '3',        '0',        '9',       'A',        'a',
    'S',        's',        'E',        'e',        'I',       'i',        'Y',
    'N',        'x',        '$',        '.',        'Q',       'q',        'P',
};

}  // namespace

void setup_once() {
  if (!workdir.empty()) return;
  workdir = make_workdir();
  if (workdir.empty()) std::abort();
  fs::current_path(workdir);
  ::setenv("PRICEDESK_PRINTER", (workdir + "/printer.out").c_str(), 1);
  screen_set_backend(nullptr);
  keyboard_set_source(&script);
}

void reset() {
  setup_once();
  test::reset_program_state();
  script.clear();
  fs::current_path(workdir);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(workdir, ec)) {
    // Owner rights are added first, since remove_all cannot empty a folder its owner may not write
    // to.
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(entry.path(), ec);
  }
  disp_open();
}

void write_file(const char* name, const std::string& content) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
}

void copy_data_file(const char* name) {
  if (!copy_file_retrying(std::string(PRICEDESK_SOURCE_DIR) + "/data/" + name, name)) std::abort();
}

FuzzKeys& keys() { return script; }

int FuzzKeys::next_key() {
  if (keys_.empty()) throw KeysExhausted();
  int k = keys_.front();
  keys_.pop_front();
  return k;
}

// The remainder brings any byte into the table: with 56 keys, byte 57 gives index 1, key::Esc.
int key_for(uint8_t byte) { return kKeys[byte % (sizeof kKeys / sizeof kKeys[0])]; }

}  // namespace pricedesk::fuzz
