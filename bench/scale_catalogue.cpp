// Writes a catalogue a whole number of times the size of another:
//   bench_scale FROM DIR COPIES      (DIR is made when missing)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "scaled_catalogue.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_scale FROM DIR COPIES\n");
    return 2;
  }
  try {
    std::filesystem::create_directories(argv[2]);
    pricedesk::bench::write_scaled_catalogue(argv[1], argv[2], std::atoi(argv[3]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_scale: %s\n", e.what());
    return 1;
  }
  return 0;
}
