// The screens' one pricing engine: it works on the price books, lists and
// configuration the screens keep (`book`, `catalogue`, `config`), so what a
// screen shows and what the engine prices are the same state.  Screen
// folders reach it here and nowhere else.
#pragma once

#include "engine/catalogue.h"
#include "engine/engine.h"
#include "pricebook/pricebook.h"
#include "shell/state.h"

namespace pricedesk {

inline PricingEngine& screen_engine() {
  static PricingEngine engine(book, catalogue, config);
  return engine;
}

}  // namespace pricedesk
