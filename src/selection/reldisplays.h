// The relation displays (F4, F5, F6) and the help box (F1).
#pragma once

#include <cstdint>

#include "platform/screen.h"
#include "shell/notices.h"

namespace pricedesk {

// Each shows one display for record entry until Esc and returns 0; nothing
// for an entry that names no record.
// F5: the options that include record entry.
int16_t dispincinfo(int16_t entry);
// F4: what selecting record entry would change, from a trial recomputation
// whose statuses and hand-set prices are put back afterwards.
int16_t dispinclopt(int16_t entry);
// F6: record entry's requirements (nothing while selection.dispreqopt is 0).
int16_t dispoptreq(int16_t entry);
// The REQUIRMENT ERROR box of a failed requirement (its text and, below it,
// dispoptreq of its record) until a key; what the program's default notice
// sink shows for the rules' RequirementFailed.  Returns the key.
int16_t show_requirement_box(const Notice& notice);
// F1: helpfile.txt in a box, paged with Home and PgDn.  Returns 0.
int16_t opthelp();


}  // namespace pricedesk
