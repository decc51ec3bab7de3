/*
 * Builds the text of a made-up price book in memory, then writes it beside the small files that go
 * with it. Styles come first, then options, each record followed at once by its relation line. The
 * text depends only on the constants, so every run gives the same bytes.
 */
#include "bigstyle.h"

#include <cstdio>
#include <fstream>

namespace pricedesk::bench {
namespace {

std::string option_code(int i) {
  char code[8];
  // The modulo wraps numbers past the last option, so a relation always names an option in the
  // book: from 188, the first step gives 195 and so O005.
  std::snprintf(code, sizeof code, "O%03d", i % kOptions);
  return code;
}

// Five targets a few records ahead: the relations reach across the book.
std::string relation_line(const char* type, int from) {
  std::string line = std::string(" rel;") + type;
  for (int k = 1; k <= kRelationsPerRecord; ++k) line += ";" + option_code(from + 7 * k);
  return line + "\n";
}

void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

std::string full_style_file() {
  std::string s;
  char line[100];
  for (int i = 1; i <= kInfoLines; ++i) {
    std::snprintf(line, sizeof line, "Information line %03d\n", i);
    s += line;
  }
  s += "\n";  // the last information line is never shown
  s += ">HBENCH MOTORS FULL BOOK  1993\n>s450;\n%85\n>S\n";
  for (int i = 0; i < kStyles; ++i) {
    std::snprintf(line, sizeof line, "S%02d;0;%d;Style %02d\n", i, 15000 + 500 * i, i);
    s += line;
    s += relation_line("I", i);
  }
  s += ">O\n";
  static const char* kTypes[] = {"i", "e", "o", "s", "N"};
  for (int i = 0; i < kOptions; ++i) {
    std::snprintf(line, sizeof line, "%s;O;0;%d;Opt %03d\n", option_code(i).c_str(), 100 + i, i);
    s += line;
    // The five types take turns, so 190 options give 38 lines of each.
    s += relation_line(kTypes[i % 5], i);
    if (i < kPriceChanges) {
      std::snprintf(line, sizeof line, " pc;$;%s;40;50;\n", option_code(i + 3).c_str());
      s += line;
    }
  }
  return s;
}

// The folder dir must exist already, since ofstream creates files but not folders.
void write_full_catalogue(const std::string& dir) {
  write(dir + "/config.93", "Y;93\nL;;\nM;Bench Cars;bench;\nU; 0;Bench Motors Inc.\n");
  write(dir + "/bench.93", "BENCH MOTORS;\n Full Book;FULL;20;0;\n*eof\n");
  write(dir + "/FULLS", full_style_file());
  write(dir + "/option.93", "#1;Air conditioning\n");
  std::string logo;
  for (int i = 0; i < 12; ++i) logo += "    PRICEDESK BENCH  PRICEDESK BENCH  PRICEDESK BENCH\n";
  write(dir + "/logo.dat", logo);
}

}  // namespace pricedesk::bench
