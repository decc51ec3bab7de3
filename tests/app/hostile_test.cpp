// The whole program, headless, over bad data: every fixture file of the
// project put in the place of the data file of its kind, and nasty variants
// of the fixture catalogue's own files (cut short, NUL bytes, 300-character
// lines, random bytes).  One bounded key script walks every screen: Price
// Auto over every make file, make, model and style, the options screen with
// selections, hand settings, relation displays and every printout, then the
// text viewers and the loan table.  Nothing may crash or hang, and nothing
// but the print file and the configuration file may be written.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/hostile_keys.h"
#include "app/program.h"
#include "shell/state.h"
#include "support/harness.h"

namespace pricedesk::test {
namespace {

namespace fs = std::filesystem;

using namespace key;

// What is done on one options screen: select, move, scroll, hand settings,
// a price override, the relation displays and help, the standard
// equipment shown and hidden again, the information viewer, the three print
// forms, the loan table and the dumps.
const std::vector<int> kOptionsScreen = {
    Ins,  Down, Ins,   Down, Ins,  PgDn, Ins,  Enter, Minus, Plus, AltE, Down, AltI, Down,
    AltS, Down, AltP,  '7',  '7',  '7',  Enter, Enter, End,  Ins,  Home, PgUp,
    F8,   Enter, F8,   Down, Enter, F8,  Down, Down,  Enter, F9,  '5',  '0',  '0',  '0',
    Enter, F8,  CtrlF8, CtrlF9, AltL, F4, Esc,  F5,   Esc,   F6,   Esc,  F1,   Esc,  F3,
    F3,   F2,   PgDn,  End,  F8,   Esc};  // the walk's Esc then leaves the screen

void add(std::vector<int>& to, std::initializer_list<int> keys) { to.insert(to.end(), keys); }

// Every item of a list in turn: the first by Enter, the next ones by one
// Down and Enter (a list reopens on the item chosen last), each followed by
// what is done inside it and one Esc back.
template <class Inside>
void each_item(std::vector<int>& k, int items, Inside inside) {
  for (int i = 0; i < items; ++i) {
    if (i) k.push_back(Down);
    k.push_back(Enter);
    inside();
    k.push_back(Esc);
  }
}

std::vector<int> whole_program_walk() {
  std::vector<int> k;
  add(k, {Enter, Down, Enter});  // title screen; Price Auto
  each_item(k, 2, [&] {          // make files
    each_item(k, 3, [&] {        // makes
      each_item(k, 5, [&] {      // models
        each_item(k, 2, [&] { k.insert(k.end(), kOptionsScreen.begin(), kOptionsScreen.end()); });
      });
    });
  });
  add(k, {Esc, Esc, Up, Enter, PgDn, End, Up, F8, Esc});  // guide
  add(k, {Down, Down, Down, Down, Enter, F8, Esc});       // order form
  add(k, {Down, Enter, PgDn, Esc});                       // read-me file
  add(k, {Up, Up, Up, Enter, '9', '9', '9', '9', '9', '9', '9', Enter, F8});  // loan table
  for (int i = 0; i < 30; ++i) k.push_back(Esc);
  add(k, {CtrlF10, Esc, CtrlF10, Esc, CtrlF10});
  return k;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every file of a directory tree, by path, with its bytes.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const fs::path& dir) {
  Snapshot s;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string rel = fs::relative(e.path(), dir).string();
    if (e.is_directory()) {
      s[rel + "/"] = "";
      continue;
    }
    s[rel] = slurp(e.path());
  }
  return s;
}

// The data file a fixture stands in for, by its name; empty: not data.
std::string role_of(const fs::path& p) {
  std::string name = p.filename().string(), ext = p.extension().string();
  if (ext == ".py" || ext == ".md" || ext == ".h" || ext == ".cpp") return "";
  if (name.starts_with("config")) return "config.93";
  if (name.starts_with("option")) return "option.93";
  if (ext == ".sty" || ext == ".s" || p.parent_path().filename() == "styles")
    return "styles/SEDAN4S";
  if (ext == ".txt") return "guide.txt";
  return "domestic.93";
}

struct Case {
  std::string name;  // for messages
  std::string role;  // file of the catalogue it replaces
  std::string content;
};

std::vector<Case> fixture_cases() {
  std::vector<Case> cases;
  for (const auto& e : fs::recursive_directory_iterator(PRICEDESK_FIXTURES)) {
    if (!e.is_regular_file()) continue;
    std::string role = role_of(e.path());
    if (role.empty()) continue;
    cases.push_back({fs::relative(e.path(), PRICEDESK_FIXTURES).string(), role, slurp(e.path())});
  }
  return cases;
}

std::string truncated(const std::string& s) { return s.substr(0, s.size() / 3); }

std::string with_nuls(const std::string& s) {
  std::string r = s;
  for (size_t i = 3; i < r.size(); i += 7) r[i] = '\0';
  return r;
}

std::string long_lines(const std::string& s) {
  std::string r, line;
  std::istringstream in(s);
  while (std::getline(in, line)) r += line + std::string(300 - std::min<size_t>(line.size(), 299), line.empty() ? 'x' : line.back()) + "\n";
  return r;
}

std::string random_bytes(unsigned seed, size_t n) {
  std::mt19937 gen(seed);
  std::string r(n, '\0');
  for (char& c : r) c = static_cast<char>(gen() & 0xFF);
  return r;
}

// A random mix of the characters data lines are made of: more lines the
// readers take for their own than plain random bytes give.
std::string random_lines(unsigned seed, size_t n) {
  static constexpr char kAlphabet[] = ";;;;>>*#%?-+ 0123456789SsOoIiEePpDdCcNn\n\n\n\n\n";
  std::mt19937 gen(seed);
  std::string r(n, '\0');
  for (char& c : r) c = kAlphabet[gen() % (sizeof kAlphabet - 1)];
  return r;
}

std::vector<Case> variant_cases() {
  const fs::path data = fs::path(PRICEDESK_FIXTURES) / "catalogue" / "data";
  const char* files[] = {"config.93", "domestic.93", "option.93", "styles/SEDAN4S", "import.93b"};
  std::vector<Case> cases;
  unsigned seed = 1;
  for (const char* f : files) {
    std::string s = slurp(data / f);
    cases.push_back({std::string(f) + " cut short", f, truncated(s)});
    cases.push_back({std::string(f) + " with NUL bytes", f, with_nuls(s)});
    cases.push_back({std::string(f) + " with 300-character lines", f, long_lines(s)});
    cases.push_back({std::string(f) + " random bytes", f, random_bytes(seed++, 3000)});
    cases.push_back({std::string(f) + " random data lines", f, random_lines(seed++, 3000)});
  }
  cases.push_back({"empty make file", "domestic.93", ""});
  return cases;
}

// The bundled catalogue's style files, whole and damaged, as the first
// model's style file: real books, far larger than the fixtures.
std::vector<Case> bundled_style_cases() {
  std::vector<Case> cases;
  for (const auto& e : fs::directory_iterator(fs::path(PRICEDESK_DATA) / "styles")) {
    std::string name = e.path().filename().string(), s = slurp(e.path());
    cases.push_back({name, "styles/SEDAN4S", s});
    cases.push_back({name + " cut short", "styles/SEDAN4S", truncated(s)});
    cases.push_back({name + " with NUL bytes", "styles/SEDAN4S", with_nuls(s)});
    cases.push_back({name + " with 300-character lines", "styles/SEDAN4S", long_lines(s)});
  }
  return cases;
}

class HostileRun : public ProgramTest {
 protected:
  // debug: the data diagnostics on as well (their message boxes take keys
  // of the walk, so it goes astray, as a user pressing keys would).
  void run_case(const Case& c, bool debug = false) {
    SCOPED_TRACE(c.name + (debug ? " (debug)" : ""));
    fs::path here = dir();
    for (const auto& e : fs::directory_iterator(here)) fs::remove_all(e.path());
    copy_fixture("catalogue/data", ".");
    write_file("logo.dat", "  PRICE DESK\n");
    for (const char* text : {"guide.txt", "order.txt", "readme.txt"})
      write_file(text, std::string(text) + "\nsecond line\n");
    write_file("helpfile.txt", slurp(fs::path(PRICEDESK_DATA) / "helpfile.txt"));
    write_file(c.role, c.content);
    Snapshot before = snapshot(here);

    test::reset_program_state();
    mainmenu = MainMenu{};  // the walk starts on the first entry
    switches.debug = debug ? 1 : 0;
    WalkKeys walk(whole_program_walk());
    keyboard_set_source(&walk);
    run_watched(c.name);
    keyboard_set_source(&keys_);
    test::reset_program_state();

    Snapshot after = snapshot(here);
    for (const auto& [name, bytes] : after) {
      // Besides printouts and the owner line, the program writes only its
      // own saved quotes (an Esc from a changed build keeps it).
      if (name == "printer.out" || name == "config.93" || name.rfind("quotes.db", 0) == 0) continue;
      auto was = before.find(name);
      EXPECT_TRUE(was != before.end() && was->second == bytes) << "written: " << name;
    }
    for (const auto& [name, bytes] : before)
      EXPECT_TRUE(after.count(name)) << "removed: " << name;
  }
};

TEST_F(HostileRun, EveryFixtureFileInPlaceOfItsDataFile) {
  for (const Case& c : fixture_cases()) run_case(c);
}

TEST_F(HostileRun, DamagedCatalogueFiles) {
  for (const Case& c : variant_cases()) run_case(c);
}

TEST_F(HostileRun, DamagedCatalogueFilesWithDiagnostics) {
  for (const Case& c : variant_cases()) run_case(c, true);
}

TEST_F(HostileRun, BundledStyleFilesWholeAndDamaged) {
  for (const Case& c : bundled_style_cases()) run_case(c);
}

// The walk itself must reach the printouts on the good catalogue, or the
// runs above prove little.
TEST_F(HostileRun, WalkPrintsOnTheGoodCatalogue) {
  run_case({"fixture catalogue", "option.93",
            slurp(fs::path(PRICEDESK_FIXTURES) / "catalogue" / "data" / "option.93")});
  std::string out = printed();
  // Summaries of several models and styles, each page ended by a form feed.
  std::set<std::string> headings;
  size_t summaries = 0;
  for (size_t at = out.find("PRICE SUMMARY"); at != std::string::npos;
       at = out.find("PRICE SUMMARY", at + 1)) {
    ++summaries;
    size_t line = out.find("\n", at) + 1;
    headings.insert(out.substr(line, out.find("\n", line) - line));
  }
  EXPECT_GE(summaries, 12u);
  EXPECT_GE(headings.size(), 3u) << out.substr(0, 2000);
  EXPECT_NE(out.find("\f"), std::string::npos);
}

}  // namespace
}  // namespace pricedesk::test
