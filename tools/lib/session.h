// Running the program's readers and rules without a screen: the current
// directory, a key source that answers every wait with Esc, the debug
// reports collected with the file and line they concern, and the message
// boxes the program showed while it waited.
#pragma once

#include <string>
#include <vector>

namespace pricedesk::tools {

struct Report {
  std::string where;  // "file:line", "file" or empty
  std::string text;
};

// chdir into dir; false (with why) when that fails.
bool enter_data_dir(const std::string& dir, std::string& why);

// Headless screen, the Esc key source and the diagnostic sink.  Every debug
// report from here on is collected (see take_reports).
void start_headless();
// Puts back the key source that was in use before start_headless.
void stop_headless();

// Reads the configuration file as the program does at start-up (without
// the owner-name dialog).  False when the file cannot be opened.
bool read_configuration();

// The configuration file's name ("config.93").
std::string config_file_name();

// The debug reports collected since the last call, oldest first.
std::vector<Report> take_reports();
// The message boxes (rows 23 and 24) on screen at each key wait since the
// last call, each with where the reader stood.
std::vector<Report> take_message_boxes();
// The whole screen as it was at the last key wait, row by row.
const std::vector<std::string>& last_wait_screen();

// Where the line the reader returned last came from, as "file:line"; empty
// when no line is known.  forget_last_line drops it (the file may close).
std::string where_last_line();
void forget_last_line();

// Line number (from 1) of raw byte position pos of the file at path.
int line_of(const std::string& path, long pos);
// "path:line" for pos of the file the program opened by name.
std::string where_in(const std::string& dos_name, long pos);

// A box text cleaned for a report: lines trimmed and joined, the box's
// "Hit any key" invitations dropped.
std::string report_text(const char* line1, const char* line2);
// The load figures of the readers, which are not problems.
bool is_load_figures(const std::string& text);

}  // namespace pricedesk::tools
