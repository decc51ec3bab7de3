#include <cstring>

#include "shell/config.h"

namespace pricedesk {

void scramble_bytes(char* bytes, size_t n) {
  uint8_t k = kScrambleKeyStart;
  for (size_t i = 0; i < n; ++i, --k)
    bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ k);
}

char* fgetl(char* str, int16_t n, DosFile* fp) {
  if (!str || n <= 0) return nullptr;
  long start = dos_tell(fp);
  if (!dos_gets(str, n, fp)) return nullptr;
  LastLine& last = fgetl_last;  // one look-up of this thread's
  if (last.file != fp || last.serial != fp->serial) {
    last.name = fp->name;
    last.serial = fp->serial;
  }
  last.file = fp;
  last.pos = start;
  if (static_cast<unsigned char>(str[0]) >= 128) {
    // A scrambled line: it ends at its newline, which is not kept, and each
    // byte was combined with a running key that counts down from the start.
    char* nl = std::strchr(str, '\n');
    if (nl) *nl = 0;
    scramble_bytes(str, std::strlen(str));
  }
  if (str[0] == '*' && std::strncmp(str, "*eof", 4) == 0) return nullptr;
  return str;
}

}  // namespace pricedesk
