#include "selection/buildlog.h"

namespace pricedesk {

void start_build_log() {
  buildlog.actions.clear();
  buildlog.unsaved = false;
  buildlog.kept_as = 0;
  buildlog.reopened_unsaved = 0;
  buildlog.deal = {};
  buildlog.customer.clear();
}

void record_action(const BuildAction& a) {
  buildlog.actions.push_back(a);
  buildlog.unsaved = true;
}

}  // namespace pricedesk
