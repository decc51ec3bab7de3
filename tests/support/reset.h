// Program-wide state put back to how the program starts, for tests and fuzz
// targets alike (no test framework needed).
#pragma once

namespace pricedesk::test {

// Every subsystem's state struct, the open make file, the price books and
// universal texts, the line reader's last line, the notice sink, the stack
// mark, the terminal (closed if a test opened it), the half-read extended
// key, the printer's wait limit and last error, and the screen.  The key
// source stays as the caller set it.
void reset_program_state();

}  // namespace pricedesk::test
