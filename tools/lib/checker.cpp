// check: loads the whole catalogue with the debug switch on and reports
// every diagnostic the readers give, with the file and line it concerns.
#include <cstring>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/codes.h"
#include "engine/engine.h"
#include "engine/modelload.h"
#include "lib/catalogue_run.h"
#include "lib/check_json.h"
#include "lib/commands.h"
#include "lib/datalines.h"
#include "lib/session.h"
#include "platform/dosfile.h"
#include "pricebook/pricebook.h"
#include "shell/config.h"
#include "shell/state.h"

namespace pricedesk::tools {

namespace {

struct CheckRun {
  std::vector<Report> problems;
  std::vector<Report> figures;  // load figures, shown with --verbose

  // A file that cannot be opened is reported by check itself, with where
  // it is named and what was tried.
  void collect() {
    for (const TakenNotice& n : take_notices()) {
      if (n.text.empty() || n.kind == NoticeKind::FileUnreadable) continue;
      if (n.kind == NoticeKind::LoadFigures)
        figures.push_back({"", n.text, notice_kind_name(n.kind)});
      else
        problems.push_back({where_of(n), n.text, notice_kind_name(n.kind)});
    }
  }
  void add(const std::string& where, const char* kind, const std::string& text) {
    problems.push_back({where, text, kind});
  }
  // The figures from index from on concern the file where.
  void name_figures(size_t from, const std::string& where) {
    for (size_t i = from; i < figures.size(); ++i) figures[i].where = where;
  }
};

// The configuration reader takes as many make-file entries and screen
// messages as it has room for and passes over the rest without a word.
constexpr int kMakeFileSlots = sizeof(Config::makelst) / sizeof(makeentry);
constexpr int kMessageSlots = sizeof(Config::mmmsg) / sizeof(msgbuf);

// The configuration file's make-file entries ('M') and screen messages
// ('m') before its end, in file order: read once for all that check says
// about them.
struct ConfigLines {
  struct Entry {
    char kind;
    size_t line;  // from 1
  };
  std::string path;
  std::vector<Entry> entries;
};

ConfigLines read_config_lines(const Config& cfg) {
  ConfigLines config_lines{dos_resolve(config_file_name(cfg).c_str()), {}};
  std::string raw;
  if (read_data_file(config_lines.path, raw)) return config_lines;
  DataFile file = split_lines(raw);
  for (size_t i = 0; i < file.lines.size(); ++i) {
    std::string t = file.lines[i].text();
    if (ends_data(t)) break;
    if (!t.empty() && (t[0] == 'M' || t[0] == 'm')) config_lines.entries.push_back({t[0], i + 1});
  }
  return config_lines;
}

void check_config_capacity(CheckRun& run, const ConfigLines& config_lines) {
  int makes = 0, messages = 0;
  for (const ConfigLines::Entry& e : config_lines.entries) {
    std::string where = file_line(config_lines.path, e.line);
    if (e.kind == 'M' && ++makes > kMakeFileSlots)
      run.add(where, "left-out", "Make-file entry left out: the configuration holds " +
                         std::to_string(kMakeFileSlots) + ".");
    if (e.kind == 'm' && ++messages > kMessageSlots)
      run.add(where, "left-out", "Screen message left out: the configuration holds " +
                         std::to_string(kMessageSlots) + ".");
  }
}

// Where the configuration's k-th make-file entry (from 0) stands.
std::string config_entry_where(const ConfigLines& config_lines, int k) {
  int seen = -1;
  for (const ConfigLines::Entry& e : config_lines.entries)
    if (e.kind == 'M' && ++seen == k) return file_line(config_lines.path, e.line);
  return config_lines.path;
}

std::string model_file(PricingEngine& engine, const modellist& m) {
  return model_data_file(engine.catalogue(), engine.config(), m);
}

std::string undefined_universal(int n) {
  return "Error for " + std::to_string(n) + " on info data. (universal option " +
         std::to_string(n) + " is not in the universal option file)";
}

// Descriptions and information lines that name a universal text the
// universal option file does not define: the screens would report them
// (with the debug switch) each time they show them.
void check_universal_refs(CheckRun& run, PricingEngine& engine, const modellist& m) {
  const PriceBookState& books = engine.book();
  const bigbuf& b = *books.base2;
  std::string file = model_file(engine, m);
  for (int k = 0; k < b.optcnt && k < kMaxRecords; ++k) {
    int16_t xr = b.options[k].descriptxr;
    if (xr >= 1 && xr <= 254 && !books.univpt[xr])
      run.add(where_in(file, books.recordpos[k]), "unknown-universal", undefined_universal(xr));
  }
  for (int k = 0; k < kInfoTableSize && books.infoxrtbl[k] != 0; ++k) {
    int16_t xr = books.infoxrtbl[k];
    if (xr < 1 || xr > 254 || books.univpt[xr]) continue;
    run.add(where_in(file, books.infopos[k]), "unknown-universal", undefined_universal(xr));
  }
}

// Where the model line of model j stands in the make file.
std::string model_line_where(const CatalogueState& c, int j) { return where_in(c.makefile, c.modelpos[j]); }

// Styles of one model whose codes the style list shows alike (the part
// after a '-' is not shown, and at most six characters are): users cannot
// tell them apart.  The data is usable, so it is a warning for publishers.
void check_shown_style_codes(CheckRun& run, PricingEngine& engine, const modellist& m) {
  const PriceBookState& books = engine.book();
  const bigbuf& b = *books.base2;
  const std::string file = model_file(engine, m);
  // Codes are stored padded with blanks.
  auto trimmed = [](const char* text, size_t n) {
    std::string s(text, strnlen(text, n));
    return s.substr(0, s.find_last_not_of(' ') + 1);
  };
  auto shown = [&](int k) {
    constexpr size_t kShownChars = 6;  // as the style list shows them
    char code[kShownChars + 1];
    cut_code(b.options[k].id, kShownChars, code);
    return trimmed(code, sizeof code);
  };
  for (int k = 1; k < b.stylecnt && k < kMaxRecords; ++k) {
    if (code_hidden(b.options[k].id, "?")) continue;
    for (int first = 0; first < k; ++first) {
      if (code_hidden(b.options[first].id, "?") || shown(first) != shown(k)) continue;
      run.add(where_in(file, books.recordpos[k]), "same-shown-code",
              "warning: style " + trimmed(b.options[k].id, sizeof b.options[k].id) +
                  " shows as " + shown(k) + " on the style list, as style " +
                  trimmed(b.options[first].id, sizeof b.options[first].id) + " of " + m.model +
                  " does");
      break;
    }
  }
}

void check_model(CheckRun& run, PricingEngine& engine, int j) {
  const modellist m = engine.catalogue().models[j];
  size_t figures = run.figures.size();
  bool loaded = load_model(engine.book(), engine.catalogue(), engine.config(), static_cast<int16_t>(j));
  forget_last_line();
  run.collect();
  run.name_figures(figures, dos_resolve(model_file(engine, m).c_str()));
  if (!loaded) {
    std::string what = m.pricefp == 0 ? "style file " + model_file(engine, m) + " cannot be opened"
                                      : "make file is not open";
    run.add(model_line_where(engine.catalogue(), j), notice_kind_name(NoticeKind::FileUnreadable),
            std::string("NO INFORMATION FOR THIS MODEL ") + m.model + ": " + what);
    return;
  }
  if (engine.as_loaded().stylecnt == 0)
    run.add(model_line_where(engine.catalogue(), j), "no-styles", std::string("model ") + m.model + " has no styles");
  check_universal_refs(run, engine, m);
  check_shown_style_codes(run, engine, m);
}

void check_make_file(CheckRun& run, PricingEngine& engine, const ConfigLines& config_lines, int k) {
  int makes = engine.read_make_file(k);
  run.collect();
  const CatalogueState& c = engine.catalogue();
  if (!c.makesfp) {
    const std::string name = make_file_name(engine.config(), k);
    run.add(config_entry_where(config_lines, k), notice_kind_name(NoticeKind::FileUnreadable),
            "IO error on make file. " + name + " (nor " + name + "b) cannot be opened");
    return;
  }
  int models = 0;
  for (int i = 0; i < makes; ++i) models += c.makelist[i].modcnt;
  for (int j = 0; j < models && j < kMaxModels; ++j) check_model(run, engine, j);
}

void print_reports(const std::vector<Report>& reports, FILE* out) {
  for (const Report& r : reports) {
    if (r.where.empty())
      std::fprintf(out, "%s\n", r.text.c_str());
    else
      std::fprintf(out, "%s: %s\n", r.where.c_str(), r.text.c_str());
  }
}

}  // namespace

int run_check(const Args& args, FILE* out, FILE* err) {
  std::string dir = ".";
  bool verbose = false, json = false, dir_given = false;
  for (const std::string& a : args) {
    if (a == "-v" || a == "--verbose")
      verbose = true;
    else if (a == "--json")
      json = true;
    else if ((!a.empty() && a[0] == '-') || dir_given)
      return usage_error(err, "check", argument_not_taken(a));
    else
      dir = a, dir_given = true;
  }
  if (Problem why = enter_data_dir(dir)) {
    std::fprintf(err, "pricedesk-data check: %s\n", why->c_str());
    return 2;
  }
  start_headless();
  switches.debug = 1;
  CheckRun run;
  // Opened step by step on an engine of its own: check reports on each
  // step where the engine's open would only say that one failed.
  PricingEngine engine;
  if (!read_configuration(engine.config())) {
    stop_headless();
    std::fprintf(err, "pricedesk-data check: cannot open %s in %s\n", config_file_name(engine.config()).c_str(),
                 dir.c_str());
    return 2;
  }
  const ConfigLines config_lines = read_config_lines(engine.config());
  check_config_capacity(run, config_lines);
  if (Problem why = engine.open_configured()) {
    run.collect();
    run.add(engine.catalogue().optionfile, notice_kind_name(NoticeKind::FileUnreadable), "IO error on option.YR file. " + *why);
  } else {
    run.collect();
    run.name_figures(0, dos_resolve(engine.catalogue().optionfile));
    for (int k = 0; k < engine.config().makefilecnt; ++k) check_make_file(run, engine, config_lines, k);
  }
  engine.close();
  stop_headless();
  if (json) {
    write_reports_json(run.problems, verbose ? run.figures : std::vector<Report>{}, out);
    return run.problems.empty() ? 0 : 1;
  }
  print_reports(run.problems, out);
  if (verbose) print_reports(run.figures, out);
  if (verbose || !run.problems.empty())
    std::fprintf(err, "%zu problem%s reported\n", run.problems.size(),
                 run.problems.size() == 1 ? "" : "s");
  return run.problems.empty() ? 0 : 1;
}

}  // namespace pricedesk::tools
