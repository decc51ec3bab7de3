// check --json: the reports of check as one JSON document.
#pragma once

#include <cstdio>
#include <vector>

#include "lib/session.h"

namespace pricedesk::tools {

// {"problems": [{file, line, kind, message}...]} on one line; figures too
// (kind "figures") when given.
void write_reports_json(const std::vector<Report>& problems, const std::vector<Report>& figures, FILE* out);

}  // namespace pricedesk::tools
