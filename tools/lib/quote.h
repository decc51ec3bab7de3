// Pricing one vehicle without the screen, as quote does: shared by the
// commands that start from a priced vehicle.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lib/commands.h"

namespace pricedesk::tools {

struct QuoteRequest {
  std::string dir = ".";
  int make_file = 0;  // from 1
  std::string make, model, style;
  std::vector<std::string> selects;
  int form = 1;
  bool show_all = false, list_only = false;
};

// Returns an empty string, or what is wrong with the arguments.
std::string parse_request(const Args& args, QuoteRequest& q);

// With the data directory entered and the headless screen started: loads
// the model, chooses the style and applies each selection as Ins does,
// reporting on err as "pricedesk-data COMMAND: ...".  priced tells whether
// the price book now holds the vehicle.  Returns 0, 1 (something not
// selected or no such style) or 2 (could not run).
int price_vehicle(const QuoteRequest& q, FILE* err, const char* command, bool& priced);

// Enters q.dir, prices the vehicle headless and, when it is priced, runs
// on_priced before the catalogue is closed.  Returns price_vehicle's status
// (2 also when the directory cannot be entered).
int run_priced(const QuoteRequest& q, FILE* err, const char* command,
               const std::function<void()>& on_priced);

}  // namespace pricedesk::tools
