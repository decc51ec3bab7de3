/*
 * Collects the notices that the readers and rules raise and turns them into plain text with a file
 * and line number. start_headless puts a per-thread collector in place of the current sink,
 * take_notices empties it, and stop_headless puts the old sink back. Line numbers come from a
 * per-thread index of newline positions, which is kept until enter_data_dir changes directory.
 */
#include "lib/session.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "lib/datalines.h"
#include "platform/dosfile.h"
#include "shell/config.h"
#include "shell/notices.h"
#include "shell/state.h"
#include "shell/text.h"

namespace pricedesk::tools {

namespace {

class Collector : public NoticeSink {
 public:
  void take(const Notice& n) override {
    // The values fill TakenNotice by position, so a member added or moved there must be added or
    // moved here too.
    taken.push_back({n.kind, report_text(n.line1, n.line2), n.file, n.pos, n.record, n.required,
                     n.code, n.required_code, n.required_class});
  }
  std::vector<TakenNotice> taken;
};

// Each thread's: a session runs on the thread that started it.
thread_local Collector collector;
thread_local NoticeSink* previous_sink = nullptr;

// The positions of a file's newlines, read once per file.
std::map<std::string, std::vector<long>>& line_index() {
  thread_local std::map<std::string, std::vector<long>> index;
  return index;
}

void drop_phrase(std::string& s, const char* phrase) {
  size_t at = s.find(phrase);
  if (at != std::string::npos) s.erase(at, std::strlen(phrase));
}

}  // namespace

Problem enter_data_dir(const std::string& dir) {
  if (::chdir(dir.c_str()) != 0) return "cannot enter " + dir + ": " + std::strerror(errno);
  // Paths in the index may be relative, and after the change of directory the same path can name
  // another file. Only the calling thread's index is emptied.
  line_index().clear();
  return std::nullopt;
}

void start_headless() {
  // A second start without a stop between would save the collector as the previous sink, and the
  // real one would be lost.
  previous_sink = notice_sink();
  set_notice_sink(&collector);
}

void stop_headless() {
  set_notice_sink(previous_sink);
  previous_sink = nullptr;
}

bool read_configuration(Config& cfg) {
  ConfigScan scan;
  bool read = load_config(cfg, scan);
  forget_last_line();
  return read;
}

std::string config_file_name(const Config& cfg) { return cfg.conffile; }

std::vector<TakenNotice> take_notices() {
  std::vector<TakenNotice> out;
  out.swap(collector.taken);
  return out;
}

const char* notice_kind_name(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::DataProblem: return "data-problem";
    case NoticeKind::LoadFigures: return "figures";
    case NoticeKind::FileUnreadable: return "file-unreadable";
    case NoticeKind::OutOfMemory: return "out-of-memory";
    case NoticeKind::SelectionRefused: return "selection-refused";
    case NoticeKind::TableOverflow: return "table-overflow";
    case NoticeKind::RequirementFailed: return "requirement-failed";
  }
  return "data-problem";
}

std::string where_of(const TakenNotice& n) {
  if (n.file.empty() || n.pos < 0) return "";
  return where_in(n.file, n.pos);
}

void forget_last_line() { fgetl_last = LastLine{}; }

int line_of(const std::string& path, long pos) {
  auto& index = line_index();
  auto it = index.find(path);
  if (it == index.end()) {
    // The readers took the file whole a moment ago; one that cannot be read
    // again now has no line breaks to count.
    std::string bytes;
    read_data_file(path, bytes);
    std::vector<long> newlines;
    for (size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] == '\n') newlines.push_back(static_cast<long>(i));
    it = index.emplace(path, std::move(newlines)).first;
  }
  const std::vector<long>& newlines = it->second;
  auto before = std::lower_bound(newlines.begin(), newlines.end(), pos);
  return 1 + static_cast<int>(before - newlines.begin());
}

std::string where_in(const std::string& dos_name, long pos) {
  std::string path = dos_resolve(dos_name.c_str());
  return file_line(path, static_cast<size_t>(line_of(path, pos)));
}

std::string report_text(const char* line1, const char* line2) {
  std::string a = trimmed(line1 ? line1 : "");
  std::string b = trimmed(line2 ? line2 : "");
  for (std::string* s : {&a, &b}) {
    // The form with the full stop goes first: the shorter phrase would match inside it and leave a
    // lone "." in the report.
    drop_phrase(*s, "Hit any key to continue.");
    drop_phrase(*s, "Hit any key to continue");
    drop_phrase(*s, "Press any key to continue.");
    *s = trimmed(*s);
  }
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " " + b;
}

}  // namespace pricedesk::tools
