// scramble / unscramble: lines of data files in the program's scrambled
// form and back, refusing any line the line reader would not read back
// exactly.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "lib/commands.h"
#include "lib/datalines.h"
#include "platform/dosfile.h"

namespace pricedesk::tools {

namespace {

// Line numbers from 1, kept as the ranges they were given in, so that a
// wide range costs no more than a narrow one.
struct LineRange {
  unsigned long from, to;
};

bool in_ranges(const std::vector<LineRange>& ranges, size_t line) {
  for (const LineRange& r : ranges)
    if (line >= r.from && line <= r.to) return true;
  return false;
}

// A range that starts past the file's last line is a mistake in the list
// (a line number of another file, a file shorter than thought): say so
// rather than report nothing done.  One that starts inside the file and
// runs past its end means "to the end".
Problem lines_outside(const std::vector<LineRange>& ranges, size_t count) {
  for (const LineRange& r : ranges) {
    if (r.from <= count) continue;
    std::string range = std::to_string(r.from);
    if (r.to != r.from) range += "-" + std::to_string(r.to);
    return (r.to != r.from ? "lines " + range + " are" : "line " + range + " is") +
           " outside the file (it has " + std::to_string(count) + " line" +
           (count == 1 ? "" : "s") + ")";
  }
  return std::nullopt;
}

// "3,5-9".  Returns false for a malformed list.
bool parse_line_list(const std::string& list, std::vector<LineRange>& lines) {
  size_t at = 0;
  while (at < list.size()) {
    size_t comma = list.find(',', at);
    std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    size_t dash = item.find('-');
    char* end = nullptr;
    unsigned long from = std::strtoul(item.c_str(), &end, 10);
    unsigned long to = from;
    if (dash != std::string::npos) {
      if (end != item.c_str() + dash) return false;
      to = std::strtoul(item.c_str() + dash + 1, &end, 10);
    }
    if (*end != 0 || from == 0 || to < from || item.empty()) return false;
    lines.push_back({from, to});
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return !lines.empty();
}

struct LineEdit {
  bool scramble;  // else unscramble
  std::vector<LineRange> only;  // empty: every line
};

// Changes the lines of one file in memory; returns the number of problems
// (each reported on err), changed counts the lines changed.
int edit_lines(DataFile& file, const LineEdit& edit, const std::string& path, FILE* err,
               int& changed) {
  int problems = 0;
  for (size_t i = 0; i < file.lines.size(); ++i) {
    if (!edit.only.empty() && !in_ranges(edit.only, i + 1)) continue;
    DataLine& line = file.lines[i];
    std::string text = line.text();
    Problem why;
    if (edit.scramble) {
      if (line.scrambled()) continue;
      if (text.empty()) {
        if (edit.only.empty()) continue;
        why = "an empty line cannot be scrambled";
      } else {
        std::string bytes;
        why = scramble_text(text, bytes);
        if (!why) line.body = bytes;
      }
    } else {
      if (!line.scrambled()) continue;
      why = plain_problem(text);
      if (!why) line.body = text;
    }
    if (why) {
      std::fprintf(err, "%s:%zu: cannot %s this line: %s\n", path.c_str(), i + 1,
                   edit.scramble ? "scramble" : "unscramble", why->c_str());
      ++problems;
    } else {
      ++changed;
    }
  }
  return problems;
}

int run_line_edit(const Args& args, FILE* out, FILE* err, bool scramble) {
  const char* name = scramble ? "scramble" : "unscramble";
  LineEdit edit{scramble, {}};
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--lines") {
      if (i + 1 >= args.size()) return usage_error(err, name, "--lines needs a line list");
      if (!parse_line_list(args[++i], edit.only))
        return usage_error(err, name, "bad line list " + args[i]);
    } else if (!args[i].empty() && args[i][0] == '-') {
      return usage_error(err, name, argument_not_taken(args[i]));
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.empty()) return usage_error(err, name, "no file given");
  int status = 0;
  for (const std::string& path : files) {
    std::string raw;
    if (Problem why = read_data_file(path, raw)) {
      std::fprintf(err, "pricedesk-data %s: %s\n", name, why->c_str());
      status = 2;
      continue;
    }
    DataFile file = split_lines(raw);
    if (Problem why = lines_outside(edit.only, file.lines.size())) {
      std::fprintf(err, "%s: %s; left unchanged\n", path.c_str(), why->c_str());
      if (status == 0) status = 1;
      continue;
    }
    int changed = 0;
    if (edit_lines(file, edit, path, err, changed) > 0) {
      std::fprintf(err, "%s: left unchanged\n", path.c_str());
      if (status == 0) status = 1;
      continue;
    }
    if (changed > 0) {
      if (Problem why = replace_data_file(path, file.bytes())) {
        std::fprintf(err, "pricedesk-data %s: %s: %s\n", name, path.c_str(), why->c_str());
        status = 2;
        continue;
      }
    }
    std::fprintf(out, "%s: %d line%s %sd\n", path.c_str(), changed, changed == 1 ? "" : "s",
                 name);
  }
  return status;
}

}  // namespace

int run_scramble(const Args& args, FILE* out, FILE* err) {
  return run_line_edit(args, out, err, true);
}

int run_unscramble(const Args& args, FILE* out, FILE* err) {
  return run_line_edit(args, out, err, false);
}

}  // namespace pricedesk::tools
