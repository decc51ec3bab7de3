// Builders of style and option records from their lines, and the code
// helpers shared with the second pass.
#pragma once

#include <cstdint>

namespace pricedesk {

int16_t bldsentry(char* line);
int16_t bldoentry(char* line);
int16_t bldoptline(char* line);
int16_t percent(int16_t high, int32_t cost, int32_t list);
int16_t bldid(const char* in, char* out);
int16_t findopt(const char* id, int16_t expected);

}  // namespace pricedesk
