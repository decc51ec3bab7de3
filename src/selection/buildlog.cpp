/*
 * Resets a build log field by field to spare its hooks; recording appends to the shared log,
 * marking it unsaved.
 */
#include "selection/buildlog.h"

namespace pricedesk {

void start_build_log(BuildLog& log) {
  log.actions.clear();
  log.unsaved = false;
  log.kept_as = 0;
  log.reopened_unsaved = 0;
  log.deal = {};
  log.customer.clear();
}

void start_build_log() { start_build_log(buildlog); }

void record_action(const BuildAction& a) {
  buildlog.actions.push_back(a);
  buildlog.unsaved = true;
}

}  // namespace pricedesk
