// libpq is loaded the first time a PostgreSQL store is used (pq_loader.cpp).
#pragma once

#include "platform/problem.h"

namespace pricedesk {

// Why a PostgreSQL store cannot be used at all on this machine (the client
// library cannot be loaded); nullopt when it can.
Problem postgres_client_missing();

}  // namespace pricedesk
