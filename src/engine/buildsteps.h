// The steps of a build: what the user did to a style's records, named so
// that the same steps on the same data give the same price book again, and
// carrying one out without a screen.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/optionprices.h"
#include "pricebook/pricebook.h"

namespace pricedesk {

// One step, named by the record's code (and its number, which tells apart
// records that share a code).
struct BuildAction {
  // 'A' select (Ins, "+"), 'D' deselect (Del, "-"), 'T' Enter's toggle,
  // 'e' 'i' 's' a status forced by hand, 'P' an option's typed list price,
  // 'L' a style's typed list price on the style list.
  char kind = 0;
  char code[8] = "";
  int16_t ref = 0;
  char typed[kPriceInputMax + 1] = "";
  // The rules turned the step down (a requirement not met, a status that
  // does not allow it); kept so that a later replay can tell a new refusal
  // from one the user already saw.
  bool refused = false;
};

// A record the dealer has in the build: selected, or the destination
// charge chosen.
inline bool is_chosen(char stat) { return stat == status::kSelected || stat == status::kDestination; }
// Whether step a asks for record of status `stat` to be selected: Ins, or
// Enter on a record not chosen yet.
inline bool is_select(const BuildAction& a, char stat) {
  return a.kind == 'A' || (a.kind == 'T' && !is_chosen(stat));
}
// A step that forces a status by hand ('e' 'i' 's'; the letter is the
// status it gives).
inline bool is_force(char kind) { return kind == 'e' || kind == 'i' || kind == 's'; }
// A step that leaves its record set by hand: a forced status, or an
// option's typed list price (both mark the record kByHand, and the
// recomputation leaves such a record as the dealer set it).
inline bool sets_by_hand(char kind) { return is_force(kind) || kind == 'P'; }
// A relation that requires another record or one of a class (N n 1 2).
inline bool is_requirement(char relation) {
  return relation == 'N' || relation == 'n' || relation == '1' || relation == '2';
}
// Record xr's relations in b.
inline std::span<const iedata> relations(const bigbuf& b, int16_t xr) {
  return table_entries(b.ie, b.options[xr].iexr, b.options[xr].iecnt);
}

// not_a_step: a select or deselect on a line that is no option (a caption
// or a note): the key does nothing there, and the log keeps no step of it.
enum class ActionOutcome { done, refused, no_record, not_a_step };

// The record a step names: the one with its code and number, else the
// first with its code among records [from, to) of b; -1 when none.
int16_t find_action_record(const bigbuf& b, const BuildAction& a, int16_t from, int16_t to);

// A step made for record xr of b, with its code and number.
BuildAction make_action(const bigbuf& b, char kind, int16_t xr, const char* typed = "");

// Carries out step a on record xr of the build b as its key does, without
// drawing: the rules, the pricing that follows, and for a
// typed price the override.  What the rules refuse goes out as their
// notices, to the sink the caller set.
ActionOutcome apply_action_at(bigbuf& b, int16_t xr, const BuildAction& a);

// What a step came to, in full: taken, or turned down with the rule that
// did it and what that rule found.  The one account of a refusal that the
// data tool, the saved quotes and lint give.
struct StepOutcome {
  enum Kind { Done, Refused, NeedsPrice, NoRecord };
  Kind kind = Done;
  enum Rule {
    None,
    Requirement,   // a requirement not met (the rules' notice, when they gave one)
    Status,        // a status that cannot be selected
    DroppedAgain,  // selected, then dropped by the recomputation after it
    NotSelected,   // a deselect of a record that is not selected
  };
  Rule rule = None;
  int16_t record = -1;  // the record of the step
  char status = 0;  // the record's status before the step (0: no record)
  char now = 0;     // and after it
  // The record's shown prices after the step; NeedsPrice: its list price
  // and invoice ratio, for the question.
  int32_t invoice = 0, list = 0;
  int16_t ratio = 0;
  // Requirement: the notice's text ("Option #12 is required.", empty when
  // the rules said nothing), the record required (-1 for a class) and its
  // code, or the class letter.
  std::string requirement;
  int16_t required = -1;
  std::string required_code;
  char required_class = 0;
  bool done() const { return kind == Done; }
};

// Step a on record xr as apply_action_at takes it, with the whole account
// of a refusal.  Every notice goes on to the sink the caller set (the
// screens' boxes stay as they are).
StepOutcome take_step(bigbuf& b, int16_t xr, const BuildAction& a);
// Ins on record xr: take_step of a select.
StepOutcome select_record(bigbuf& b, int16_t xr);

// Why a step was turned down, in one wording: "requirement: Option #12 is
// required. (R7)", "it is not available with this style (status 'E')", ...
// and "no option carries this code" for NoRecord.
std::string refusal_reason(const StepOutcome& o);
// What a status letter means, for saying why a step was turned down.
const char* status_meaning(char stat);

// The chosen style's relations and price changes applied to the options:
// what the options screen does before it shows them.
void apply_style_rules(bigbuf& b, int16_t stxr);
// Enter on the style list without the screens (the style list is the screen):
// the style becomes the selected one, its rules are applied and the price is
// worked out.  For pricing a vehicle where nothing is shown (the data tool,
// tests).
void select_style_headless(bigbuf& b, int16_t stxr);

}  // namespace pricedesk
