#include "lib/catalogue_stream.h"

#include <string>
#include <vector>

#include "lib/catalogue_json.h"

namespace pricedesk::tools {

namespace {

// Writes a document in the layout of Json::dump(2) one part at a time: an
// object or array is opened and closed around its items, an item that is
// whole already is written with the dump's own writer and indented to its
// depth (a dump has no line break inside a string, where it is "\n").
class IndentedJsonWriter {
 public:
  explicit IndentedJsonWriter(FILE* out) : out_(out) {}

  void open_object(const char* key = nullptr) { open(key, '{'); }
  void open_array(const char* key = nullptr) { open(key, '['); }
  void close() {
    const Level level = levels_.back();
    levels_.pop_back();
    if (level.items) {
      write("\n");
      indent();
    }
    write(level.bracket == '{' ? "}" : "]");
  }
  void item(const char* key, const Json& value) {
    start_item(key);
    std::string text = dump(value);
    const std::string line_break = "\n" + std::string(2 * levels_.size(), ' ');
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += line_break.size())
      text.replace(at, 1, line_break);
    write(text);
  }
  void end() { write("\n"); }
  bool ok() const { return ok_; }

 private:
  struct Level {
    char bracket;
    bool items = false;
  };

  static std::string dump(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
  }
  void open(const char* key, char bracket) {
    if (!levels_.empty()) start_item(key);
    write(std::string(1, bracket));
    levels_.push_back({bracket});
  }
  void start_item(const char* key) {
    write(levels_.back().items ? ",\n" : "\n");
    levels_.back().items = true;
    indent();
    if (key) write(dump(Json(key)) + ": ");
  }
  void indent() { write(std::string(2 * levels_.size(), ' ')); }
  void write(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) ok_ = false;
  }

  FILE* out_;
  std::vector<Level> levels_;
  bool ok_ = true;
};

// The make files in order, each opened when its first model comes (or when
// a later one does: a make file the engine could not open has no makes),
// and a make opened whenever the make's name changes within one.
class MakeFileStream {
 public:
  MakeFileStream(IndentedJsonWriter& w, const PricingEngine& engine, const Json& make_files)
      : w_(w), engine_(engine), files_(make_files) {}

  void model(const ListedModel& listed) {
    const size_t file = static_cast<size_t>(listed.make_file - 1);
    const std::string make = json_text(listed.make.c_str());
    if (open_file_ != file) {
      close_file();
      while (next_file_ < file) write_file_without_makes();
      open_file();
    }
    if (!make_open_ || make_ != make) {
      close_make();
      w_.open_object();
      w_.item("make", make);
      w_.open_array("models");
      make_ = make;
      make_open_ = true;
    }
    w_.item(nullptr, model_json(engine_, listed));
  }

  void finish() {
    close_file();
    while (next_file_ < files_.size()) write_file_without_makes();
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  void open_file() {
    w_.open_object();
    for (const auto& [key, value] : files_[next_file_].items())
      if (key != "makes") w_.item(key.c_str(), value);
    w_.open_array("makes");
    open_file_ = next_file_++;
  }
  void write_file_without_makes() { w_.item(nullptr, files_[next_file_++]); }
  void close_make() {
    if (!make_open_) return;
    w_.close();
    w_.close();
    make_open_ = false;
  }
  void close_file() {
    if (open_file_ == kNone) return;
    close_make();
    w_.close();
    w_.close();
    open_file_ = kNone;
  }

  IndentedJsonWriter& w_;
  const PricingEngine& engine_;
  const Json& files_;
  size_t next_file_ = 0, open_file_ = kNone;
  bool make_open_ = false;
  std::string make_;
};

}  // namespace

bool write_catalogue_document(QuoteEngine& engine, FILE* out) {
  IndentedJsonWriter w(out);
  const Json head = catalogue_head(engine.engine());
  w.open_object();
  for (const auto& [key, value] : head.items())
    if (key != "make_files") w.item(key.c_str(), value);
  w.open_array("make_files");
  MakeFileStream files(w, engine.engine(), head["make_files"]);
  engine.each_model([&](const ListedModel& listed) { files.model(listed); });
  files.finish();
  w.close();
  w.close();
  w.end();
  return w.ok();
}

}  // namespace pricedesk::tools
