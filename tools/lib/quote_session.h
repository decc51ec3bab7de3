// Pricing one vehicle without the screen, shared by quote, its batch mode
// and the server: the request, the lookups by name and code, and Ins on
// the options screen.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/lookup.h"
#include "lib/commands.h"

namespace pricedesk::tools {

struct QuoteRequest {
  std::string dir = ".";
  int make_file = 0;  // from 1
  std::string make, model, style;
  std::vector<std::string> selects;
  int form = 1;
  bool show_all = false, list_only = false;
  bool json = false;  // the JSON document instead of the printout
  bool reasons = false;  // each record of the document with its reason
  std::vector<std::string> explain;  // codes to answer with their repairs
};

// What is wrong with the command line, if anything.
Problem parse_request(const Args& args, QuoteRequest& q);

// Why a selection was not made: the reason as quote reports it and, for a
// failed requirement, what its notice names.
struct Refusal {
  std::string reason;
  std::string required;     // the code of the option required, when one is
  char required_class = 0;  // the class letter of a class requirement
};

// Ins on the options screen, on the engine's build: nullopt when the
// option was selected, else why not (the requirement from the rules'
// notice, not from screen text).
std::optional<Refusal> select_option(PricingEngine& engine, int xr);

}  // namespace pricedesk::tools
