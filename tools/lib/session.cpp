#include "lib/session.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "lib/datalines.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shell/config.h"
#include "shell/diagnostics.h"
#include "shell/state.h"

namespace pricedesk::tools {

namespace {

std::vector<Report> reports;
std::vector<Report> boxes;
std::vector<std::string> wait_screen;

std::string screen_row(int row) {
  const ScreenState& s = screen_state();
  std::string text;
  for (int c = 0; c < kScreenCols; ++c) text += static_cast<char>(s.cells[row][c] & 0xFF);
  return text;
}

std::string trimmed(std::string s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Answers every key wait with Esc, noting what the screen showed.  A
// program that keeps waiting would otherwise never end.
class EscapeKeys : public KeySource {
 public:
  int next_key() override {
    if (++waits_ > kMaxWaits) {
      std::fprintf(stderr, "pricedesk-data: the program kept waiting for keys; giving up\n");
      std::exit(2);
    }
    wait_screen.clear();
    for (int r = 0; r < kScreenRows; ++r) wait_screen.push_back(screen_row(r));
    std::string box = trimmed(trimmed(screen_row(23)) + " " + trimmed(screen_row(24)));
    if (!box.empty()) {
      std::string text = clean(box);
      boxes.push_back({is_load_figures(text) ? "" : where_last_line(), text});
    }
    return key::Esc;
  }
  bool key_waiting() override { return false; }
  void flush() override {}

 private:
  static std::string clean(const std::string& box) { return report_text(box.c_str(), ""); }
  static constexpr int kMaxWaits = 100000;
  int waits_ = 0;
};

EscapeKeys escape_keys;
KeySource* previous_keys = nullptr;

// The readers give their load figures after closing the file, when the
// file fgetl_last names is gone: only a problem report may look at it.
void collect(const char* line1, const char* line2) {
  std::string text = report_text(line1, line2);
  reports.push_back({is_load_figures(text) ? "" : where_last_line(), text});
}

std::map<std::string, std::string>& file_cache() {
  static std::map<std::string, std::string> cache;
  return cache;
}

void drop_phrase(std::string& s, const char* phrase) {
  size_t at = s.find(phrase);
  if (at != std::string::npos) s.erase(at, std::strlen(phrase));
}

}  // namespace

bool enter_data_dir(const std::string& dir, std::string& why) {
  if (::chdir(dir.c_str()) != 0) {
    why = "cannot enter " + dir + ": " + std::strerror(errno);
    return false;
  }
  file_cache().clear();
  return true;
}

void start_headless() {
  screen_set_backend(nullptr);
  disp_open();
  previous_keys = keyboard_source();
  keyboard_set_source(&escape_keys);
  set_diagnostic_sink(collect);
}

void stop_headless() {
  set_diagnostic_sink(nullptr);
  keyboard_set_source(previous_keys);
  previous_keys = nullptr;
}

bool read_configuration() {
  ConfigScan scan;
  bool read = load_config(scan);
  forget_last_line();
  return read;
}

std::string config_file_name() { return config.conffile; }

std::vector<Report> take_reports() {
  std::vector<Report> out;
  out.swap(reports);
  return out;
}

std::vector<Report> take_message_boxes() {
  std::vector<Report> out;
  out.swap(boxes);
  return out;
}

const std::vector<std::string>& last_wait_screen() { return wait_screen; }

std::string where_last_line() {
  if (!fgetl_last.file) return "";
  return where_in(fgetl_last.name, fgetl_last.pos);
}

void forget_last_line() { fgetl_last = LastLine{}; }

int line_of(const std::string& path, long pos) {
  auto& cache = file_cache();
  auto it = cache.find(path);
  if (it == cache.end()) {
    std::string bytes;
    read_whole_file(path, bytes);
    it = cache.emplace(path, bytes).first;
  }
  const std::string& bytes = it->second;
  long end = pos < static_cast<long>(bytes.size()) ? pos : static_cast<long>(bytes.size());
  int line = 1;
  for (long i = 0; i < end; ++i) {
    if (bytes[static_cast<size_t>(i)] == '\n') ++line;
  }
  return line;
}

std::string where_in(const std::string& dos_name, long pos) {
  std::string path = dos_resolve(dos_name.c_str());
  return file_line(path, static_cast<size_t>(line_of(path, pos)));
}

std::string report_text(const char* line1, const char* line2) {
  std::string a = trimmed(line1 ? line1 : "");
  std::string b = trimmed(line2 ? line2 : "");
  for (std::string* s : {&a, &b}) {
    drop_phrase(*s, "Hit any key to continue.");
    drop_phrase(*s, "Hit any key to continue");
    drop_phrase(*s, "Press any key to continue.");
    *s = trimmed(*s);
  }
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " " + b;
}

bool is_load_figures(const std::string& text) {
  return text.rfind("optcnt=", 0) == 0 || text.rfind("Global opt size", 0) == 0;
}

}  // namespace pricedesk::tools
