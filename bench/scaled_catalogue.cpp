#include "scaled_catalogue.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "shell/config.h"

namespace pricedesk::bench {
namespace {

namespace fs = std::filesystem;

// The make file reader's limits.
constexpr size_t kModelsPerFile = 100;
constexpr size_t kMakeFiles = 5;
constexpr size_t kModelNameChars = 19;
constexpr size_t kListNameChars = 13;
constexpr size_t kListNameInFileName = 12;  // the style file's name takes no more
constexpr char kMarker[] = "* data ";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Lines with their endings, so that a file's bytes are kept as they are.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    size_t end = nl == std::string::npos ? text.size() : nl + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

std::vector<std::string> split_fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (size_t semi; (semi = line.find(';', at)) != std::string::npos; at = semi + 1)
    fields.push_back(line.substr(at, semi - at));
  fields.push_back(line.substr(at));
  return fields;
}

std::string join_fields(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? ";" : "") + fields[i];
  return line;
}

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.pop_back();
  return s;
}

// A line whose first byte is 128 or more is scrambled up to its newline, as
// the line reader takes it; scrambling twice gives the line back.
bool is_scrambled(const std::string& line) {
  return !line.empty() && static_cast<unsigned char>(line[0]) >= 128;
}

std::string scrambled(std::string line) {
  uint8_t k = kScrambleKeyStart;
  for (size_t i = 0; i < line.size() && line[i] != '\n'; ++i, --k)
    line[i] = static_cast<char>(static_cast<uint8_t>(line[i]) ^ k);
  return line;
}

// How the make file reader takes a line of the lists.
enum class ListLine { Other, Model, Make };
ListLine list_line_kind(const std::string& line) {
  if (line.empty()) return ListLine::Other;
  switch (line[0]) {
    case '*': case '\n': case '#': case '>': return ListLine::Other;
    case ' ': return ListLine::Model;
    default: return ListLine::Make;
  }
}

struct Model {
  std::vector<std::string> fields;  // " name", list name, price, position, the rest
  std::string data;                 // its data block in the make file, or empty
  bool scrambled_line = false;      // written scrambled, as it was found
  std::string list_name() const { return fields.size() > 1 ? rtrim(fields[1]) : ""; }
  bool in_make_file() const { return !data.empty(); }
};

struct Make {
  std::string line;  // as written, its ending kept
  std::vector<Model> models;
};

struct Config {
  std::string year, prefix;
  std::vector<std::string> make_files;  // names without the year
  std::vector<std::string> other_lines; // every line but the M lines, in order
  size_t make_lines_at = 0;             // where the M lines stood among them
};

Config read_config(const fs::path& from) {
  Config c;
  for (const std::string& line : lines_of(read_file(from / "config.93"))) {
    std::vector<std::string> f = split_fields(rtrim(line));
    if (line[0] == 'M' && f.size() > 2) {
      if (c.make_files.empty()) c.make_lines_at = c.other_lines.size();
      c.make_files.push_back(f[2]);
      continue;
    }
    if (line[0] == 'Y' && f.size() > 1) c.year = f[1];
    if (line[0] == 'L' && f.size() > 1) c.prefix = f[1];
    c.other_lines.push_back(line);
  }
  if (c.year.empty() || c.make_files.empty()) throw std::runtime_error("no year or make files in config.93");
  for (char& ch : c.prefix)
    if (ch == '\\') ch = '/';
  return c;
}

// The data blocks after the lists, by list name.
std::map<std::string, std::string> data_blocks(const std::vector<std::string>& lines, size_t from) {
  std::map<std::string, std::string> blocks;
  std::string* block = nullptr;
  for (size_t i = from; i < lines.size(); ++i) {
    if (lines[i].rfind(kMarker, 0) == 0) {
      block = &blocks[rtrim(lines[i].substr(sizeof kMarker - 1)).substr(0, kListNameChars)];
      continue;
    }
    if (block) *block += lines[i];
  }
  return blocks;
}

std::vector<Make> read_makes(const fs::path& path) {
  std::vector<std::string> lines = lines_of(read_file(path));
  size_t eof = 0;
  while (eof < lines.size() && lines[eof].rfind("*eof", 0) != 0) ++eof;
  std::map<std::string, std::string> blocks = data_blocks(lines, eof);
  std::vector<Make> makes;
  for (size_t i = 0; i < eof; ++i) {
    const bool hidden = is_scrambled(lines[i]);
    const std::string line = hidden ? scrambled(lines[i]) : lines[i];
    ListLine kind = list_line_kind(line);
    if (kind == ListLine::Make) makes.push_back({lines[i], {}});
    if (kind != ListLine::Model || makes.empty()) continue;
    Model m{split_fields(line), {}, hidden};
    if (m.fields.size() < 4) continue;
    auto block = blocks.find(m.list_name().substr(0, kListNameChars));
    if (block != blocks.end() && std::atol(m.fields[3].c_str()) != 0) m.data = block->second;
    makes.back().models.push_back(std::move(m));
  }
  return makes;
}

std::string style_file_name(const Config& c, const std::string& list_name) {
  return c.prefix + list_name.substr(0, kListNameInFileName) + "S";
}

// Copy `copy` (from 1) of a model: its name and list name told apart by a
// letter, its style file copied alongside.
Model model_copy(const Config& c, const fs::path& from, const fs::path& dir, const Model& m, int copy) {
  if (copy == 0) return m;
  Model out = m;
  const std::string letter(1, static_cast<char>('A' + copy));
  // The field starts with the line's blank; the name keeps room for " B".
  out.fields[0] = m.fields[0].substr(0, 1 + kModelNameChars - 2) + " " + letter;
  // No bundled list name has an underscore, so no copy takes another's name.
  const std::string list = m.list_name().substr(0, kListNameInFileName - 2) + "_" + letter;
  out.fields[1] = list;
  if (!m.in_make_file() && fs::exists(from / style_file_name(c, m.list_name())))
    fs::copy_file(from / style_file_name(c, m.list_name()), dir / style_file_name(c, list),
                  fs::copy_options::overwrite_existing);
  return out;
}

// One make file: its lists, then the data blocks of the models kept in it,
// each model line carrying its block's position.  The positions change the
// length of the lines before the blocks, so the text is written again
// until they hold.
std::string make_file_text(std::vector<Make> makes) {
  for (;;) {
    std::string text = "* A scaled catalogue for the benchmarks\n\n";
    for (const Make& make : makes) {
      text += make.line;
      for (const Model& m : make.models)
        text += m.scrambled_line ? scrambled(join_fields(m.fields)) : join_fields(m.fields);
    }
    text += "*eof\n";
    bool moved = false;
    for (Make& make : makes)
      for (Model& m : make.models) {
        if (!m.in_make_file()) continue;
        text += kMarker + m.list_name() + "\n";
        const std::string at = std::to_string(text.size());
        if (m.fields[3] != at) moved = true;
        m.fields[3] = at;
        text += m.data;
      }
    if (!moved) return text;
  }
}

// The makes in order into make files of at most 100 models; a make that
// does not fit goes on in the next file under the same name.
std::vector<std::vector<Make>> pack(const std::vector<Make>& makes) {
  std::vector<std::vector<Make>> files(1);
  size_t in_file = 0;
  for (const Make& make : makes) {
    files.back().push_back({make.line, {}});
    for (const Model& m : make.models) {
      if (in_file == kModelsPerFile) {
        files.push_back({{make.line, {}}});
        in_file = 0;
      }
      files.back().back().models.push_back(m);
      ++in_file;
    }
  }
  if (files.size() > kMakeFiles) throw std::runtime_error("the copies need more than five make files");
  return files;
}

}  // namespace

void write_scaled_catalogue(const std::string& from_dir, const std::string& to_dir, int copies) {
  if (copies < 1 || copies > kMaxScale) throw std::runtime_error("copies must be 1 to 17");
  const fs::path from(from_dir), dir(to_dir);
  const Config c = read_config(from);
  std::set<std::string> make_files;
  for (const std::string& f : c.make_files) make_files.insert(f + "." + c.year);
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
    const fs::path rel = fs::relative(e.path(), from);
    if (e.is_directory()) fs::create_directories(dir / rel);
    else if (!make_files.count(rel.string()) && rel != "config.93")
      fs::copy_file(e.path(), dir / rel, fs::copy_options::overwrite_existing);
  }
  std::vector<Make> makes;
  std::set<std::string> list_names;
  for (const std::string& f : c.make_files) {
    if (!fs::exists(from / (f + "." + c.year))) continue;
    for (const Make& make : read_makes(from / (f + "." + c.year))) {
      Make scaled{make.line, {}};
      for (int copy = 0; copy < copies; ++copy)
        for (const Model& m : make.models) {
          scaled.models.push_back(model_copy(c, from, dir, m, copy));
          if (!list_names.insert(scaled.models.back().list_name().substr(0, kListNameInFileName)).second &&
              copy > 0)
            throw std::runtime_error("two copies share the list name " + scaled.models.back().list_name());
        }
      makes.push_back(std::move(scaled));
    }
  }
  std::vector<std::vector<Make>> files = pack(makes);
  std::vector<std::string> config = c.other_lines;
  std::vector<std::string> make_lines;
  for (size_t k = 0; k < files.size(); ++k) {
    const std::string name = "scaled" + std::to_string(k + 1);
    make_lines.push_back("M;Scaled Makes " + std::to_string(k + 1) + ";" + name + ";\n");
    write_file(dir / (name + "." + c.year), make_file_text(files[k]));
  }
  config.insert(config.begin() + static_cast<long>(c.make_lines_at), make_lines.begin(), make_lines.end());
  std::string text;
  for (const std::string& line : config) text += line;
  write_file(dir / "config.93", text);
}

}  // namespace pricedesk::bench
