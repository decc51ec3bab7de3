// Moved to the engine, engine/catalogue.h; kept so that code written against the old
// place builds while it moves.
#pragma once

#include "engine/catalogue.h"
