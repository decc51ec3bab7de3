// diff: what changed between two releases of a catalogue, keyed by make
// file, make, model, style and option code, from their exports.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <map>

#include "lib/catalogue_json.h"
#include "lib/commands.h"

namespace pricedesk::tools {

namespace {

// One difference. An added item leaves old_value null and a removed one leaves new_value null. The
// path is stored with a leading slash, which the two writers cut off, and it is empty for a change
// to the catalogue itself.
struct Change {
  std::string kind;  // added, removed, price, relations, price_changes, text, destination, ...
  std::string where;  // "file/MAKE/Model/CODE"
  Json old_value, new_value;
};

using Keyed = std::map<std::string, const Json*>;

// Indexes the list by the string under key. The values point into list, so list must outlive the
// result. Anything but an array gives an empty index, and items whose key is missing, not a string
// or empty are passed over. When two items share a key the first one stays, as emplace does not
// overwrite.
Keyed by_key(const Json& list, const char* key) {
  Keyed keyed;
  if (!list.is_array()) return keyed;
  for (const Json& item : list)
    if (item.contains(key) && item[key].is_string() && !item[key].get<std::string>().empty())
      keyed.emplace(item[key].get<std::string>(), &item);
  return keyed;
}

// Walks two catalogue documents in step, from make files down to styles and options, and gathers
// the differences. Each level compares its own fields, then has match pair its children and call
// the next level. An item on one side only gives a single change, and nothing below it is listed.
class Differ {
 public:
  std::vector<Change> changes;

  // Items of old and new matched by key: added and removed ones noted,
  // matched ones handed to compare.
  template <class Compare>
  void match(const Json& old_list, const Json& new_list, const char* key, const std::string& what,
             const std::string& where, Compare compare) {
    // Matching by key means that a new order within the list is no change, while an item whose key
    // was altered shows up as one removed and one added.
    Keyed a = by_key(old_list, key), b = by_key(new_list, key);
    // Removals come first, then additions and inner changes together, both in key order because
    // the maps are sorted.
    for (const auto& [k, item] : a)
      if (!b.count(k)) changes.push_back({"removed " + what, where + "/" + k, *item, Json()});
    for (const auto& [k, item] : b) {
      auto old_item = a.find(k);
      if (old_item == a.end())
        changes.push_back({"added " + what, where + "/" + k, Json(), *item});
      else
        compare(*old_item->second, *item, where + "/" + k);
    }
  }

  // Reads a missing key as null, so a missing field and an explicit null count as equal. Arrays
  // are compared whole: the same entries in another order make a change.
  void field(const char* kind, const Json& a, const Json& b, const char* key, const std::string& where) {
    Json va = a.value(key, Json()), vb = b.value(key, Json());
    if (va != vb) changes.push_back({kind, where, va, vb});
  }

  // Notes one change holding both invoice and list even if just one of them moved, so the writers
  // can show the pair.
  void prices(const Json& a, const Json& b, const std::string& where) {
    if (a.value("invoice", Json()) == b.value("invoice", Json()) && a.value("list", Json()) == b.value("list", Json()))
      return;
    changes.push_back({"price", where, Json{{"invoice", a["invoice"]}, {"list", a["list"]}},
                       Json{{"invoice", b["invoice"]}, {"list", b["list"]}}});
  }

  void record(const Json& a, const Json& b, const std::string& where) {
    prices(a, b, where);
    field("text", a, b, "description", where);
    field("status", a, b, "status", where);
    field("relations", a, b, "relations", where);
    field("price_changes", a, b, "price_changes", where);
  }

  void model(const Json& a, const Json& b, const std::string& where) {
    field("loaded", a, b, "loaded", where);
    field("destination", a, b, "shipping", where);
    field("text", a, b, "heading", where);
    field("information", a, b, "information", where);
    field("percent", a, b, "percent", where);
    auto rec = [this](const Json& x, const Json& y, const std::string& w) { record(x, y, w); };
    // The arrays made by value() are temporaries that live until match returns, which is as long
    // as its indexes point into them.
    match(a.value("styles", Json::array()), b.value("styles", Json::array()), "code", "style", where, rec);
    match(a.value("options", Json::array()), b.value("options", Json::array()), "code", "option", where, rec);
  }

  void make(const Json& a, const Json& b, const std::string& where) {
    auto m = [this](const Json& x, const Json& y, const std::string& w) { model(x, y, w); };
    match(a["models"], b["models"], "model", "model", where, m);
  }

  void make_file(const Json& a, const Json& b, const std::string& where) {
    field("text", a, b, "title", where);
    auto m = [this](const Json& x, const Json& y, const std::string& w) { make(x, y, w); };
    match(a["makes"], b["makes"], "make", "make", where, m);
  }

  // The starting point. The empty path makes every path below begin with a slash: file f, make M
  // gives "/f/M".
  void catalogue(const Json& a, const Json& b) {
    field("year", a, b, "year", "");
    field("messages", a, b, "messages", "");
    auto f = [this](const Json& x, const Json& y, const std::string& w) { make_file(x, y, w); };
    match(a["make_files"], b["make_files"], "file", "make file", "", f);
  }
};

// A price change as a release note gives it: old -> new and the difference.
std::string money_change(const Json& a, const Json& b, const char* side) {
  const Json& x = a[side];
  const Json& y = b[side];
  std::string text = std::string(side) + " " + x.dump() + " -> " + y.dump();
  if (x.is_number_integer() && y.is_number_integer()) {
    long long d = y.get<long long>() - x.get<long long>();
    // to_string already writes the minus of a fall, so a sign is added just for zero and above.
    text += " (" + std::string(d >= 0 ? "+" : "") + std::to_string(d) + ")";
  }
  return text;
}

void print_text(const std::vector<Change>& changes, FILE* out) {
  for (const Change& c : changes) {
    std::string where = c.where.empty() ? "catalogue" : c.where.substr(1);
    // The whole kind is compared, since "price_changes" begins the same way but belongs in the
    // last branch.
    if (c.kind == "price")
      std::fprintf(out, "price %s: %s, %s\n", where.c_str(), money_change(c.old_value, c.new_value, "invoice").c_str(),
                   money_change(c.old_value, c.new_value, "list").c_str());
    else if (c.kind.rfind("added ", 0) == 0 || c.kind.rfind("removed ", 0) == 0)
      std::fprintf(out, "%s %s\n", c.kind.c_str(), where.c_str());
    else
      std::fprintf(out, "%s %s: %s -> %s\n", c.kind.c_str(), where.c_str(), json_line(c.old_value).c_str(),
                   json_line(c.new_value).c_str());
  }
}

// Builds the list for --json. A price change also gets "difference" with new minus old for each
// side that is an integer in both, and no such key if neither is.
Json changes_json(const std::vector<Change>& changes) {
  Json list = Json::array();
  for (const Change& c : changes) {
    Json j{{"kind", c.kind}, {"where", c.where.empty() ? "" : c.where.substr(1)}, {"old", c.old_value}, {"new", c.new_value}};
    if (c.kind == "price")
      for (const char* side : {"invoice", "list"})
        if (c.old_value[side].is_number_integer() && c.new_value[side].is_number_integer())
          j["difference"][side] = c.new_value[side].get<long long>() - c.old_value[side].get<long long>();
    list.push_back(std::move(j));
  }
  return list;
}

}  // namespace

int run_diff(const Args& args, FILE* out, FILE* err) {
  std::vector<std::string> dirs;
  bool json = false;
  for (const std::string& a : args) {
    if (a == "--json") json = true;
    else if (!a.empty() && a[0] == '-') return usage_error(err, "diff", argument_not_taken(a));
    else dirs.push_back(a);
  }
  if (dirs.size() != 2) {
    std::fprintf(err, "pricedesk-data diff: give two catalogue folders, OLD and NEW (see --help)\n");
    return 2;
  }
  // The start folder is remembered so that a relative NEW is read from where the command was run,
  // not from inside OLD.
  char start[PATH_MAX];
  if (!getcwd(start, sizeof start)) return 2;
  Json docs[2];
  for (int i = 0; i < 2; ++i) {
    // A Problem that tests false means success. If the return to the start folder fails, the
    // folder's name serves as the message.
    Problem why = chdir(start) == 0 ? load_catalogue_document(dirs[static_cast<size_t>(i)], docs[i])
                                    : Problem(dirs[static_cast<size_t>(i)]);
    if (why) {
      std::fprintf(err, "pricedesk-data diff: %s\n", why->c_str());
      if (chdir(start) != 0) return 2;
      return 2;
    }
  }
  if (chdir(start) != 0) return 2;
  Differ differ;
  differ.catalogue(docs[0], docs[1]);
  if (json)
    write_json_line(Json{{"same", differ.changes.empty()}, {"changes", changes_json(differ.changes)}}, out);
  else
    print_text(differ.changes, out);
  // Status 1 means that differences were found, so a script can tell them from a failure, which
  // gives 2.
  return differ.changes.empty() ? 0 : 1;
}

}  // namespace pricedesk::tools
