// Moved to the engine, engine/lookup.h; kept so that code written against the old
// place builds while it moves.
#pragma once

#include "engine/lookup.h"
