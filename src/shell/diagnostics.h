// Where the data readers' debug reports go.  The program shows them in the
// message box (and waits for a key); the data tool collects them instead.
#pragma once

#include <cstdint>

namespace pricedesk {

using DiagnosticSink = void (*)(const char* line1, const char* line2);

// nullptr restores the message box.
void set_diagnostic_sink(DiagnosticSink sink);
// Reports one debug diagnostic: dispmsg(line1, line2) unless a sink is set.
int16_t debugmsg(const char* line1, const char* line2);

}  // namespace pricedesk
