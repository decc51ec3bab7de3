// Loading a model (the engine's, engine/modelload.h) and running its style
// list.
#pragma once

#include <cstdint>

#include "engine/modelload.h"

namespace pricedesk {

// load_model, then the style list until the user leaves it.
int16_t procmodel(int16_t modelxr);

}  // namespace pricedesk
