// libsodium's functions that we call, each passing the call on to the
// library's own, found once.  A function of libsodium's called anywhere in
// our code needs its line here (the link says so when one is missing).
#include "quotes/sodium_loader.h"

#include <sodium.h>

#include "quotes/lazylib.h"

namespace {

constexpr char kMissing[] = "libsodium (libsodium.so.23) could not be loaded";

constexpr pricedesk::LazyLibrary kLibrary{"libsodium.so.23", "libsodium", kMissing};

void* library() { return pricedesk::loaded<kLibrary>(); }

}  // namespace

#define PD_REAL(name) PD_REAL_OF(kLibrary, name)

extern "C" {

// -1 without the library, as the library's own says when it cannot start.
int sodium_init(void) {
  if (!library()) return -1;
  PD_REAL(sodium_init);
  return real_fn();
}

int crypto_pwhash_str(char out[crypto_pwhash_STRBYTES], const char* const passwd, unsigned long long passwdlen,
                      unsigned long long opslimit, size_t memlimit) {
  PD_REAL(crypto_pwhash_str);
  return real_fn(out, passwd, passwdlen, opslimit, memlimit);
}

int crypto_pwhash_str_verify(const char str[crypto_pwhash_STRBYTES], const char* const passwd,
                             unsigned long long passwdlen) {
  PD_REAL(crypto_pwhash_str_verify);
  return real_fn(str, passwd, passwdlen);
}

void randombytes_buf(void* const buf, const size_t size) {
  PD_REAL(randombytes_buf);
  real_fn(buf, size);
}

int crypto_generichash(unsigned char* out, size_t outlen, const unsigned char* in, unsigned long long inlen,
                       const unsigned char* key, size_t keylen) {
  PD_REAL(crypto_generichash);
  return real_fn(out, outlen, in, inlen, key, keylen);
}

}  // extern "C"

namespace pricedesk {

Problem sodium_missing() {
  // Once is enough; later calls answer what the first found.
  static const bool ready = sodium_init() >= 0;
  if (ready) return std::nullopt;
  return std::string(kMissing);
}

}  // namespace pricedesk
