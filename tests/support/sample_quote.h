// A saved quote made up for the store's tests and benchmarks: the bundled
// Arden's figures, a short printout, a typed price and a refused select.
#pragma once

#include <cstdio>
#include <string>

#include "quotes/store.h"

namespace pricedesk::test {

inline SavedQuote sample_quote(const std::string& customer, const std::string& note = "") {
  SavedQuote q;
  q.owner = "Acme Motors";
  q.customer = customer;
  q.note = note;
  q.model_year = ".93";
  q.makefile_title = "Import Makes";
  q.makefile_name = "import";
  q.make = "KASTOR";
  q.model = "Arden";
  q.style_code = "AR4    ";
  q.style_desc = "Arden 4-door sedan";
  q.figures = {11972, 13895, 465, 465, 504, 595, 12941, 14955};
  q.printout = "PRICE SUMMARY\n\f";
  q.data.size = 3213;
  q.data.hash = "8ceccf4899a980c8";
  BuildAction a;
  a.kind = 'P';
  std::snprintf(a.code, sizeof a.code, "PKG1   ");
  a.ref = 5;
  std::snprintf(a.typed, sizeof a.typed, "700");
  q.actions = {a, a};
  q.actions[1].kind = 'A';
  q.actions[1].typed[0] = '\0';
  q.actions[1].refused = true;
  return q;
}

}  // namespace pricedesk::test
