#include "platform/keyboard.h"

#include "platform/screen.h"

namespace pricedesk {

namespace {
// The keyboard's state: where keys come from, and the second half of an
// extended key already read.
struct KeyboardState {
  KeySource* source = nullptr;
  int pending_scan = -1;
};
KeyboardState keyboard;

int read_key() {
  if (!keyboard.source) throw KeysExhausted();
  screen_present();
  return keyboard.source->next_key();
}
}  // namespace

void keyboard_set_source(KeySource* s) {
  keyboard.source = s;
  keyboard.pending_scan = -1;
}

KeySource* keyboard_source() { return keyboard.source; }

int kb_getch() {
  if (keyboard.pending_scan >= 0) {
    int scan = keyboard.pending_scan;
    keyboard.pending_scan = -1;
    return scan;
  }
  int k = read_key();
  if (k >= 300) {
    keyboard.pending_scan = k - 300;
    return 0;
  }
  return k & 0xFF;
}

void keyboard_reset() { keyboard.pending_scan = -1; }

bool kb_hit() {
  return keyboard.pending_scan >= 0 || (keyboard.source && keyboard.source->key_waiting());
}

void kb_flush() {
  keyboard.pending_scan = -1;
  if (keyboard.source) keyboard.source->flush();
}

}  // namespace pricedesk
