// A test's reads of a quote store when it expects them to succeed: each
// fails the test with the store's own words when the store refuses, and
// answers what was read (nothing, or none, then).  A test about a refusal
// calls the store itself and looks at its Problem.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quotes/store.h"

namespace pricedesk::test {

inline std::unique_ptr<QuoteStore> open_store(const std::string& where) {
  std::unique_ptr<QuoteStore> store;
  if (Problem cannot = QuoteStore::open(where, store)) ADD_FAILURE() << *cannot;
  return store;
}

inline std::vector<SavedQuote> list_of(QuoteStore& store) {
  std::vector<SavedQuote> all;
  if (Problem cannot = store.list(all)) ADD_FAILURE() << *cannot;
  return all;
}

inline std::vector<SavedQuote> page_of(QuoteStore& store, const SavedQuote* after, size_t limit,
                                       const std::string& filter) {
  std::vector<SavedQuote> page;
  if (Problem cannot = store.list_page(after, limit, filter, page)) ADD_FAILURE() << *cannot;
  return page;
}

inline std::optional<SavedQuote> read_quote(QuoteStore& store, int64_t id) {
  SavedQuote q;
  if (Problem cannot = store.get(id, q)) {
    ADD_FAILURE() << *cannot;
    return std::nullopt;
  }
  return q;
}

inline Staleness staleness_of(QuoteStore& store, const SavedQuote& q) {
  Staleness now = Staleness::current;
  if (Problem cannot = store.staleness(q, now)) ADD_FAILURE() << *cannot;
  return now;
}

}  // namespace pricedesk::test
