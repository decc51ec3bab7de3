// A style file filled to every capacity of the price book: 200 records
// (10 styles, 190 options), 1000 relations, 130 price changes and 118
// information lines, and a data folder around it for the whole program.
#pragma once

#include <string>

namespace pricedesk::bench {

constexpr int kStyles = 10, kOptions = 190, kRelationsPerRecord = 5, kPriceChanges = 130,
              kInfoLines = 118;

std::string full_style_file();
// Writes a data folder in dir: configuration with owner, one make file with
// one model whose style file is the full one, logo, option file.
void write_full_catalogue(const std::string& dir);

}  // namespace pricedesk::bench
