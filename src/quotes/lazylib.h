// A shared library opened the first time one of its functions is called
// (sqlite_loader.cpp, pq_loader.cpp): each of its functions that we call is
// defined there, passing the call on to the library's own, found once.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace pricedesk {

struct LazyLibrary {
  const char* file;     // "libsqlite3.so.0"
  const char* who;      // "SQLite", in the message below
  const char* missing;  // what the callers say when it cannot be loaded

  // The library, or nullptr when it cannot be loaded; the caller keeps it.
  void* open() const { return dlopen(file, RTLD_NOW | RTLD_LOCAL); }

  // The library's own function of that name.  Callers reach it only once
  // they know the library is there; without it, or without the function,
  // that is our fault, and the program stops saying which.
  template <class F>
  F real(void* library, const char* name) const {
    void* found = library ? dlsym(library, name) : nullptr;
    if (!found) {
      std::fprintf(stderr, "pricedesk: %s's %s is not available: %s\n", who, name,
                   library ? "the library has no such function" : missing);
      std::abort();
    }
    return reinterpret_cast<F>(found);
  }
};

// The library, opened on the first call (nullptr when it cannot be).
template <const LazyLibrary& lib>
void* loaded() {
  static void* const handle = lib.open();
  return handle;
}

}  // namespace pricedesk

// Inside one of the library's functions: real_fn, the library's own.
#define PD_REAL_OF(lib, name) \
  static const auto real_fn = lib.real<decltype(&name)>(pricedesk::loaded<lib>(), #name)
