// A saved quote priced again without the screen: its model loaded as
// Price Auto loads it, its steps taken again through the same rules, and
// what came out compared with what was saved.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/buildsteps.h"
#include "engine/engine.h"
#include "quotes/store.h"

namespace pricedesk {

// The build on screen now (the engine's, with the screens' build log), as a
// quote to keep: the model, the style, the steps, the figures, the printout
// (form 1) and the data's fingerprint.
SavedQuote capture_build(PricingEngine& engine);
QuoteFigures current_figures(const bigbuf& build);
// The fingerprint of the file the catalogue's current model was read from.
DataFingerprint model_fingerprint(const CatalogueState& c);


// On an engine with the universal texts loaded and the price books
// allocated: opens the quote's make file (its entry found by file name,
// else by title), finds its make and model by name and loads the model.
// Why not, when any of them is gone or cannot be read.
Problem open_quote_model(PricingEngine& engine, const SavedQuote& q);

// A step the rules turned down: the record's code and why, as the rules
// said it ("Option not selected", "requirement: Option #12 is required.
// (R7)").
struct Refusal {
  std::string code;
  std::string reason;
};

struct ReplayResult {
  bool priced = false;  // false: the style is gone, nothing was replayed
  std::string why;
  int16_t style = -1;   // index of the chosen style
  // Steps that no longer apply, each with its code and why.
  std::vector<std::string> lost_steps;
  // Selections refused when the quote was saved that today's data would
  // take.  They stay refused (the build's log keeps them as refusals), so
  // they are no lost step: replaying the log again names them again.
  std::vector<std::string> orderable_now;
  QuoteFigures figures;
  DataFingerprint data;
  // The quote's deal on today's list total (also the build's deal now).
  std::optional<DealVisit> deal;
};

// On the engine's loaded model: the working price book from the model as loaded,
// the style's price steps, the style chosen, then each option step.  The
// build's log afterwards holds the steps that still apply.  Nothing is
// drawn and nothing waits: what the rules say goes to a notice sink of the
// replay's own, which tells the refused steps by it.
ReplayResult replay_build(PricingEngine& engine, const SavedQuote& q);

// Each difference between the saved quote and its replay, one line each
// ("Total list: 31245 -> 31890", "Deal loan payment: 386.66 -> 395.10");
// empty when they agree.
std::vector<std::string> quote_differences(const SavedQuote& saved, const ReplayResult& now);

// Control characters as blanks: outside text as the screen may show it.
std::string shown_safely(const std::string& text);
// The same for a text of several lines: its line ends stay.
std::string shown_safely_lines(const std::string& text);

}  // namespace pricedesk
