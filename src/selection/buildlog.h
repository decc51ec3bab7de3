// What the user did to build a vehicle, kept in order so that the same
// steps on the same data give the same price book again, and the hooks
// through which the program keeps a build (saving it, or holding the last
// unsaved one).  The selection screens record; what keeps the build lives
// higher up and is plugged in here by the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/buildsteps.h"
#include "loan/dealvisit.h"

namespace pricedesk {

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
// The screens' build log: the steps of the build on screen.  A headless
// user of an engine keeps a log of its own and passes it.
inline BuildLog buildlog;

// A new build: no steps, no deal, nothing kept (the hooks stay).
void start_build_log(BuildLog& log);
// The same for the screens' log.
void start_build_log();
// Appends a step the user has just taken on screen.
void record_action(const BuildAction& a);

}  // namespace pricedesk
