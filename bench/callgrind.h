// Counting instructions with valgrind's callgrind, for figures that must
// not move with the machine's speed.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace pricedesk::bench {

constexpr char kValgrind[] = "/usr/bin/valgrind";

inline bool have_valgrind() { return access(kValgrind, X_OK) == 0; }

// Total instructions of a callgrind run, from its output file; -1 when it
// has none.
inline long long callgrind_total(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("summary:") || line.starts_with("totals:"))
      return std::atoll(line.c_str() + line.find(':') + 1);
  return -1;
}

}  // namespace pricedesk::bench
