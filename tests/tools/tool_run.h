// Running a command of the data tool in the test process, with what it
// writes to its two streams.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "lib/commands.h"

namespace pricedesk::test {

struct ToolResult {
  int status = -1;
  std::string out, err;
};

inline std::string slurp(FILE* f) {
  std::string s;
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

template <typename Command>
ToolResult run_tool(Command command, const tools::Args& args) {
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  ToolResult r;
  r.status = command(args, out, err);
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

}  // namespace pricedesk::test
