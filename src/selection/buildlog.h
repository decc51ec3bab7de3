// What the user did to build a vehicle, kept in order so that the same
// steps on the same data give the same price book again, and the hooks
// through which the program keeps a build (saving it, or holding the last
// unsaved one).  The selection screens record; what keeps the build lives
// higher up and is plugged in here by the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "selection/optionprices.h"
#include "loan/dealvisit.h"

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

// not_a_step: a select or deselect on a line that is no option (a caption
// or a note): the key does nothing there, and the log keeps no step of it.
enum class ActionOutcome { done, refused, no_record, not_a_step };

// The record a step names: the one with its code and number, else the
// first with its code among records [from, to); -1 when none.
int16_t find_action_record(const BuildAction& a, int16_t from, int16_t to);

// A step made for record xr, with its code and number.
BuildAction make_action(char kind, int16_t xr, const char* typed = "");

// Carries out step a on record xr of the working price book as its key
// does, without drawing: the rules, the pricing that follows, and for a
// typed price the override.  Message boxes the rules show stay theirs.
ActionOutcome apply_action_at(int16_t xr, const BuildAction& a);

// Hooks the program sets; either may be empty.
struct BuildHooks {
  // F7 on the options screen.
  void (*save)() = nullptr;
  // The options screen is being left with changes that were not saved.
  void (*left_unsaved)() = nullptr;
};

struct BuildLog {
  std::vector<BuildAction> actions;
  bool unsaved = false;  // steps taken since the build was last kept
  // The saved quote this build was reopened from or saved as (0 none); a
  // handle of the keeper's, which only it reads.
  int64_t kept_as = 0;
  // The last unsaved build this build was reopened from (0 none): saving
  // the build as a quote takes that entry off the list.
  int64_t reopened_unsaved = 0;
  // The deal worksheet of this visit to the options screen.
  DealVisit deal;
  // The customer of the saved quote this build was reopened from, as the
  // screens may show it (empty: none); the options screen and the deal
  // sheet name it.
  std::string customer;
  BuildHooks hooks;
};
inline BuildLog buildlog;

// A new build: no steps, no deal, nothing kept.
void start_build_log();
// Appends a step the user has just taken.
void record_action(const BuildAction& a);

}  // namespace pricedesk
