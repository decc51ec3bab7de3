// Pricing one vehicle without the screen, shared by quote, its batch mode
// and the server: the request, the lookups by name and code, and Ins on
// the options screen.
#pragma once

#include <cstdio>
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
  bool json = false;  // the JSON document instead of the printout
};

// Returns an empty string, or what is wrong with the command line.
std::string parse_request(const Args& args, QuoteRequest& q);

// The make (index in the make list) or model (index in the model list)
// by name, case not mattering; -1 when there is none.
int find_make(const std::string& name);
int find_model(int make, const std::string& name);
// The record carrying code, among records [from, to), or -1.
int find_code(const std::string& code, int from, int to);

// Ins on the options screen.  Returns an empty string, or why the option
// was not selected.
std::string select_option(int xr);

// Prices q in the catalogue of the current directory (headless already)
// and writes the printout or the JSON document to out, what was refused to
// err.  Returns the exit status.
int quote_one(const QuoteRequest& q, FILE* out, FILE* err);

}  // namespace pricedesk::tools
