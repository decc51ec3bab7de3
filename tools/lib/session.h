// Running the program's readers and rules without a screen: the current
// directory, a headless display, and the notices of the readers and rules
// taken as events (nothing waits for a key).
#pragma once

#include <string>
#include <vector>

#include "lib/commands.h"
#include "shell/notices.h"
#include "shell/state.h"

namespace pricedesk::tools {

struct Report {
  std::string where;  // "file:line", "file" or empty
  std::string text;   // the report's words, as the user reads them
  std::string kind;   // what it is about: the notice's kind, or check's own
};

// A notice as the session took it: the event with its texts copied.
struct TakenNotice {
  NoticeKind kind;
  std::string text;  // the box's lines, cleaned (see report_text)
  std::string file;  // as the program opened it; empty when none
  long pos;          // byte position of the line in file, -1 when none
  int16_t record, required;  // as in Notice: indexes from 0, -1 when none
  std::string code, required_code;  // their codes
  char required_class;       // a failed class requirement's letter, else 0
};

// chdir into dir.
Problem enter_data_dir(const std::string& dir);

// The session's notice sink: every notice from here on is collected (see
// take_notices).  The engine draws nothing and waits for no key, so the
// tool needs no screen.
void start_headless();
// Puts back the sink that was in use before.
void stop_headless();

// Reads the configuration file as the program does at start-up (without
// the owner-name dialog) into cfg.  False when the file cannot be opened.
bool read_configuration(Config& cfg);

// The configuration file's name ("config.93").
std::string config_file_name(const Config& cfg);

// The notices collected since the last call, oldest first.
std::vector<TakenNotice> take_notices();
// The kind's name in reports for programs ("data-problem", ...).
const char* notice_kind_name(NoticeKind kind);
// "file:line" of a notice that names a line, else empty.  The line number
// is worked out only here, from an index of the file's line starts.
std::string where_of(const TakenNotice& notice);

// Drops the line reader's memory of the last line (the file may close).
void forget_last_line();

// Line number (from 1) of raw byte position pos of the file at path.
int line_of(const std::string& path, long pos);
// "path:line" for pos of the file the program opened by name.
std::string where_in(const std::string& dos_name, long pos);

// A box text cleaned for a report: lines trimmed and joined, the box's
// "Hit any key" invitations dropped.
std::string report_text(const char* line1, const char* line2);

}  // namespace pricedesk::tools
