// libsodium is loaded the first time a password or a session token is
// hashed (sodium_loader.cpp), so that no start of the terminal program,
// nor of a data-tool command that never signs anyone in, maps it.
#pragma once

#include "platform/problem.h"

namespace pricedesk {

// Why passwords cannot be hashed on this machine (libsodium cannot be
// loaded or set up); nullopt when they can.
Problem sodium_missing();

}  // namespace pricedesk
