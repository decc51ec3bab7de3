// The owner-name dialog and the title screen.
#pragma once

#include <cstdint>
#include <string>

namespace pricedesk {

// Asks for the owner's name and writes the owner line into the configuration
// file in place of its last 'X' line (when there is none, at the end of the
// file's data).  The file is read again for the write, so an edit made while
// the dialog was open is kept.
void blduserid();
// The title screen (logo.dat, the owner line, the year) until a key.
void logo();

// Key of the owner line and the character that carries it (low four bits).
constexpr uint8_t kOwnerKey = 7;
constexpr char kOwnerKeyChar = 'G';
static_assert((kOwnerKeyChar & 0x0F) == kOwnerKey);

// The owner line for the owner text, without its line end.
std::string owner_line(const char* owner_text);

// Puts line into the file name in place of its last 'X' line as the file
// is now, or after the end of the file's data when it has none, keeping
// every other byte.  The new file is written beside the old one and renamed
// over it only when complete; a missing file is created.  False when the file
// could not be read or written (the old file is then untouched).
bool replace_owner_line(const char* name, const std::string& line);

}  // namespace pricedesk
