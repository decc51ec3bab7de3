// The deal worksheet screen: the vehicle as priced on the options screen
// worked into a loan and a lease, every field editable in place.
#pragma once

#include <cstdio>

#include "loan/deal.h"

namespace pricedesk {

// What the worksheet keeps while the options screen is open: opened again,
// it shows what was typed.  The selling price follows the vehicle's list
// total until the dealer types one.
struct DealVisit {
  bool opened = false;  // the worksheet was used: a saved quote keeps it
  bool price_typed = false;
  DealInputs inputs;
};

// The visit on the vehicle's list total as it is now (cents): the residual
// percentage is taken of it, and an untyped selling price follows it.
void follow_list_total(DealVisit& visit, cents_t list_total);

// What the worksheet needs of the priced vehicle.
struct WorksheetVehicle {
  cents_t list_total = 0;
  void (*print_box)(FILE* out) = nullptr;  // the price summary's box, for the deal sheet
};

// Runs the worksheet full screen until Esc; the screen is as before afterwards.
void run_worksheet(DealVisit& visit, const WorksheetVehicle& vehicle);

// The printed deal sheet: the owner line and the date, the summary box and
// the worksheet.
void write_deal_sheet(FILE* out, const DealInputs& in, const DealFigures& f,
                      const WorksheetVehicle& vehicle, const char* date);

}  // namespace pricedesk
