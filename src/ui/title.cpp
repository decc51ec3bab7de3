#include "ui/title.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shell/config.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/conventions.h"
#include "ui/lineedit.h"

namespace pricedesk {

namespace {

constexpr int kNameChars = 40;
constexpr int kMinNonBlank = 6;
constexpr int kLogoRows = 19;
constexpr char kOwnerPrefix[] = "Property of  ";
constexpr char kVersionLine[] = "pricedesk  Version 1.0  -  1993 model year price guide";
constexpr char kNoticeLine[] =
    "Prices are the makers' suggested figures.  Confirm them before you sign.";

int non_blank_count(const char* text) {
  int n = 0;
  for (const char* p = text; *p; ++p)
    if (*p != ' ') ++n;
  return n;
}

void draw_name_dialog() {
  disp_showcursor();
  disp_move(0, 0);
  disp_eeop();
  disp_box(0, 0x07, 12, 20, 19, 60);
  disp_move(14, 25);
  disp_puts("Enter Your/Company Name");
}

void ask_owner_name(char* name) {
  for (;;) {
    draw_name_dialog();
    disp_move(15, 25);
    disp_flush();
    // The name must be given: Esc does not leave this dialog.
    std::string typed;
    read_line(typed, static_cast<size_t>(kNameChars), EscKey::Ignored);
    std::memcpy(name, typed.c_str(), typed.size() + 1);
    disp_move(16, 25);
    disp_puts("Thank You.");
    disp_move(16, 45);
    disp_flush();
    if (non_blank_count(name) >= kMinNonBlank) return;
    dispmsg("Name must be over 5 non blank characters.", nullptr);
  }
}

// Where the owner line goes in a configuration file, found the way the
// configuration reader reads it: the start of the last 'X' line, and the
// end of the data (before the "*eof" line or the Ctrl-Z, or the end of the
// file) for when there is none.
struct OwnerPlace {
  long xpos = -1;
  long data_end = 0;
};

OwnerPlace find_owner_place(DosFile* fp) {
  OwnerPlace place;
  char line[81];
  long linepos = 0;
  for (;;) {
    linepos = dos_tell(fp);
    if (!fgetl(line, kConfigLineLimit, fp)) break;
    if (line[0] == 'X') place.xpos = linepos;
  }
  place.data_end = linepos;
  if (fp->ctrlz && dos_tell(fp) == linepos) place.data_end = linepos - 1;
  return place;
}

// The place in the bytes as they are now: the file may have changed since
// start-up read it (an edit while the name dialog was open), and a place
// remembered from then would cut whatever now stands there.
OwnerPlace find_owner_place(const char* name, const std::string& bytes) {
  LastLine saved = fgetl_last;
  DosFile file;
  file.name = name;
  file.bytes = bytes;
  file.reading = true;
  OwnerPlace place = find_owner_place(&file);
  fgetl_last = saved;
  long size = static_cast<long>(bytes.size());
  if (place.data_end < 0 || place.data_end > size) place.data_end = size;
  return place;
}

std::string with_owner_line(const char* name, const std::string& old, const std::string& line) {
  OwnerPlace place = find_owner_place(name, old);
  std::string eol = old.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  size_t at, end;
  std::string lead;
  if (place.xpos >= 0 && static_cast<size_t>(place.xpos) < old.size()) {
    at = static_cast<size_t>(place.xpos);
    end = old.find('\n', at);
    if (end == std::string::npos) {
      end = old.size();
    } else {
      eol = (end > at && old[end - 1] == '\r') ? "\r\n" : "\n";
      ++end;
    }
  } else {
    at = end = static_cast<size_t>(place.data_end);
    if (at > 0 && old[at - 1] != '\n') lead = eol;
  }
  return old.substr(0, at) + lead + line + eol + old.substr(end);
}

void show_logo_picture(DosFile* fp) {
  char line[81];
  for (int k = 1; k <= kLogoRows && fgetl(line, 79, fp); ++k) {
    disp_move(static_cast<unsigned>(k), 2);
    disp_printf("%s", line);
  }
}

void write_centred(unsigned row, const char* text) {
  disp_move(row, static_cast<unsigned>(40 - static_cast<int>(std::strlen(text)) / 2));
  disp_puts(text);
}

}  // namespace

std::string owner_line(const char* owner_text) {
  std::string line = "U; ";
  line += kOwnerKeyChar;
  line += ';';
  for (const char* p = owner_text; *p; ++p)
    line += static_cast<char>(static_cast<uint8_t>(*p) ^ kOwnerKey);
  return line;
}

bool replace_owner_line(const char* name, const std::string& line) {
  std::string path = dos_resolve(name);
  std::string old;
  bool exists = read_whole_file(path, old);
  if (!exists && errno != ENOENT) return false;
  std::string content = exists ? with_owner_line(name, old, line) : line + "\n";
  return !replace_file(path, content);
}

void blduserid() {
  char name[kNameChars + 1] = {};
  ask_owner_name(name);
  std::snprintf(config.userid, sizeof config.userid, "%s%s", kOwnerPrefix, name);
  if (!replace_owner_line(config.conffile, owner_line(config.userid))) {
    disp_puts("IO error on config.dat");
    // The title screen follows at once and would wipe the note before it
    // could be read: wait for a key first.
    dispmsg(nullptr, nullptr);
  }
  disp_hidecursor();
}

void logo() {
  disp_move(0, 0);
  disp_setattr(colours.logoatr);
  disp_eeop();
  disp_box(0, colours.logoatr, 0, 0, 24, 79);
  disp_move(5, 20);
  DosFileOwner fp(dos_open("logo.dat", "r"));
  if (!fp) {
    disp_puts("IO error on logo.dat");
    return;
  }
  show_logo_picture(fp.get());
  disp_box(0, colours.logoatr, 0, 0, 24, 79);
  write_centred(19, config.userid);
  write_centred(21, kVersionLine);
  disp_move(23, 4);
  disp_puts(kNoticeLine);
  fp.reset();
  kb_flush();
  disp_move(24, 30);
  disp_puts("Hit any key to continue.");
  getkey();
  kb_flush();
}

}  // namespace pricedesk
