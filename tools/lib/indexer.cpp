// index: writes the byte position of every model's data block into its
// model line (field 4) of a make file.  A block is marked by the comment
// line "* data LISTNAME" right before it, after the "*eof" line that ends
// the lists; the position is that of the byte after the marker line.
#include <cctype>
#include <map>
#include <string>

#include "engine/makefile.h"
#include "lib/commands.h"
#include "lib/datalines.h"
#include "platform/dosfile.h"
#include "shell/text.h"

namespace pricedesk::tools {

namespace {

constexpr char kMarker[] = "* data ";
constexpr size_t kListNameChars = 13;  // the make file reader's
constexpr size_t kMakeLineLimit = 79;  // the make file reader's, newline included

struct ModelLine {
  size_t line;  // index in the file's lines
  std::string lstname;
  long position;  // field 4 as it stands
};

struct MakeFileMap {
  std::vector<ModelLine> models;
  std::map<std::string, long> blocks;  // list name -> position after the marker
  std::vector<std::string> problems;
};

MakeFileMap map_make_file(const DataFile& file, const std::string& path) {
  MakeFileMap map;
  bool in_lists = true, make_seen = false;
  for (size_t i = 0; i < file.lines.size(); ++i) {
    const DataLine& l = file.lines[i];
    std::string t = l.text();
    if (in_lists) {
      MakeLineKind kind = make_line_kind(t.c_str());
      modellist model;
      if (ends_data(t))
        in_lists = false;
      else if (kind == MakeLineKind::Make)
        make_seen = true;
      else if (kind == MakeLineKind::Model && make_seen && read_model(t.c_str(), model))
        map.models.push_back({i, model.lstname, model.pricefp});
      continue;
    }
    if (t.rfind(kMarker, 0) != 0) continue;
    std::string name = trimmed_right(t.substr(sizeof kMarker - 1)).substr(0, kListNameChars);
    long after = l.start + static_cast<long>(l.body.size() + l.eol.size());
    if (map.blocks.count(name))
      map.problems.push_back(file_line(path, i + 1) + ": a second data block for " + name);
    else
      map.blocks[name] = after;
  }
  return map;
}

// The model line's text with field 4 set to pos.
Problem with_position(std::string t, long pos, std::string& out) {
  size_t at = 0;
  int found = 0;
  size_t third = std::string::npos;
  for (; found < 3; ++found) {
    size_t semi = t.find(';', at);
    if (semi == std::string::npos) break;
    third = semi;
    at = semi + 1;
  }
  if (found < 2) return "the model line has no price field";
  if (found == 2) {
    t += ';';
    third = t.size() - 1;
  }
  std::string number = std::to_string(pos);
  size_t fourth = t.find(';', third + 1);
  if (fourth != std::string::npos) {
    out = t.substr(0, third + 1) + number + t.substr(fourth);
  } else {
    // Field 4 runs to the end of the line; keep what follows its number
    // (an approximate mark).
    size_t rest = third + 1;
    while (rest < t.size() && t[rest] == ' ') ++rest;
    if (rest < t.size() && (t[rest] == '-' || t[rest] == '+')) ++rest;
    while (rest < t.size() && std::isdigit(static_cast<unsigned char>(t[rest]))) ++rest;
    out = t.substr(0, third + 1) + number + ";" + t.substr(rest);
  }
  if (out.size() + 1 > kMakeLineLimit)
    return "the model line would be longer than " + std::to_string(kMakeLineLimit - 1) +
           " characters";
  return std::nullopt;
}

// One round: every model with a block gets its block's position.  Returns
// false after reporting problems.
bool index_round(DataFile& file, const std::string& path, FILE* err, int& indexed) {
  MakeFileMap map = map_make_file(file, path);
  std::map<std::string, int> claimed;
  for (const ModelLine& m : map.models) {
    const std::string where = file_line(path, m.line + 1);
    auto block = map.blocks.find(m.lstname);
    if (block == map.blocks.end()) {
      if (m.position != 0)
        map.problems.push_back(where + ": " + m.lstname + " has data position " +
                               std::to_string(m.position) + " but no \"" + kMarker +
                               m.lstname + "\" line marks its data");
      continue;
    }
    if (++claimed[m.lstname] > 1) {
      map.problems.push_back(where + ": a second model with the list name " + m.lstname);
      continue;
    }
    std::string text;
    DataLine& line = file.lines[m.line];
    auto why = with_position(line.text(), block->second, text);
    if (!why) why = set_text(line, text);
    if (why) map.problems.push_back(where + ": " + *why);
  }
  for (const auto& [name, pos] : map.blocks) {
    if (!claimed.count(name))
      map.problems.push_back(path + ": the data block \"" + kMarker + name +
                             "\" belongs to no model of the lists");
  }
  for (const std::string& p : map.problems) std::fprintf(err, "%s\n", p.c_str());
  indexed = static_cast<int>(claimed.size());
  return map.problems.empty();
}

}  // namespace

int run_index(const Args& args, FILE* out, FILE* err) {
  std::string path;
  for (const std::string& a : args) {
    if ((!a.empty() && a[0] == '-') || !path.empty())
      return usage_error(err, "index", argument_not_taken(a));
    path = a;
  }
  if (path.empty()) return usage_error(err, "index", "no make file given");
  std::string raw;
  if (Problem why = read_data_file(path, raw)) {
    std::fprintf(err, "pricedesk-data index: %s\n", why->c_str());
    return 2;
  }
  // A position written into a model line can change that line's length and
  // so move every block after it: repeat until the positions hold.
  std::string bytes = raw;
  int indexed = 0;
  for (int round = 0;; ++round) {
    DataFile file = split_lines(bytes);
    if (!index_round(file, path, err, indexed)) {
      std::fprintf(err, "%s: left unchanged\n", path.c_str());
      return 1;
    }
    std::string next = file.bytes();
    if (next == bytes) break;
    if (round == 20) {
      std::fprintf(err, "%s: the positions do not settle; left unchanged\n", path.c_str());
      return 1;
    }
    bytes = next;
  }
  if (bytes != raw) {
    if (Problem why = replace_data_file(path, bytes)) {
      std::fprintf(err, "pricedesk-data index: %s: %s\n", path.c_str(), why->c_str());
      return 2;
    }
  }
  std::fprintf(out, "%s: %d model%s indexed%s\n", path.c_str(), indexed, indexed == 1 ? "" : "s",
               bytes == raw ? " (no change)" : "");
  return 0;
}

}  // namespace pricedesk::tools
