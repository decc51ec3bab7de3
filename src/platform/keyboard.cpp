#include "platform/keyboard.h"

#include "platform/screen.h"

namespace pricedesk {

namespace {
KeySource* source = nullptr;
int pending_scan = -1;  // second half of an extended key already read

int read_key() {
  if (!source) throw KeysExhausted();
  screen_present();
  return source->next_key();
}
}  // namespace

void keyboard_set_source(KeySource* s) {
  source = s;
  pending_scan = -1;
}

KeySource* keyboard_source() { return source; }

int kb_getch() {
  if (pending_scan >= 0) {
    int scan = pending_scan;
    pending_scan = -1;
    return scan;
  }
  int k = read_key();
  if (k >= 300) {
    pending_scan = k - 300;
    return 0;
  }
  return k & 0xFF;
}

bool kb_hit() { return pending_scan >= 0 || (source && source->key_waiting()); }

void kb_flush() {
  pending_scan = -1;
  if (source) source->flush();
}

}  // namespace pricedesk
