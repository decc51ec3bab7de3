/*
 * Hands a debug report to the sink, answering 13 as if Enter were pressed, or else to the message
 * box.
 */
#include "shell/diagnostics.h"

#include "shell/conventions.h"

namespace pricedesk {

namespace {
DiagnosticSink sink = nullptr;
}

void set_diagnostic_sink(DiagnosticSink s) { sink = s; }

int16_t debugmsg(const char* line1, const char* line2) {
  if (sink) {
    sink(line1, line2);
    return 13;
  }
  return dispmsg(line1, line2);
}

}  // namespace pricedesk
