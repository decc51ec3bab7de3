// The deal worksheet screen: the vehicle as priced on the options screen
// worked into a loan and a lease, every field editable in place.
#pragma once

#include <cstdio>

#include "loan/deal.h"
#include "loan/dealvisit.h"

namespace pricedesk {

// The worksheet keeps a DealVisit while the options screen is open: opened
// again, it shows what was typed.  The selling price follows the vehicle's
// list total until the dealer types one.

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
