// The one line editor behind every prompt of the program: which characters
// a typed line takes, what Backspace, Enter and Esc do, and how the line is
// echoed.  The prompts differ only in where they stand, how long a line may
// be and whether Esc may leave them.
#pragma once

#include <cstddef>
#include <string>

namespace pricedesk {

// The characters a typed line takes: everything a cell shows as itself, a
// blank up to 255, but DEL.  Control keys and extended keys are never text.
bool line_takes(int k);

// Whether Esc leaves a prompt.  Only a prompt that must be answered (the
// owner name of the first start) ignores it.
enum class EscKey { Cancels, Ignored };

// Where a change shows: echoed at the screen cursor, or left to a screen
// that draws the whole line itself (a form's field, a list's filter).
enum class Echo { AtCursor, None };

// What one key did to a line being typed.
enum class LineKey { Editing, Entered, Cancelled };

// Applies key k to text, at most limit bytes long: a character the line
// takes is added, Backspace takes the last one off, Enter ends the line and
// Esc cancels it (unless ignored); every other key changes nothing.  With
// Echo::AtCursor the change is echoed at the screen cursor in the current
// attribute: an added character is written there, a removed one blanked.
LineKey edit_key(std::string& text, size_t limit, int k, EscKey esc, Echo echo = Echo::AtCursor);

// Reads a line at the screen cursor with echo, one key at a time; text
// holds what is already shown before the cursor (the caller drew it) and is
// edited on from there.  True when ended with Enter, false when cancelled.
bool read_line(std::string& text, size_t limit, EscKey esc = EscKey::Cancels);

}  // namespace pricedesk
