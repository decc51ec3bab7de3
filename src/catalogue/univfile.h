// Moved to the engine, engine/univfile.h; kept so that code written against the old
// place builds while it moves.
#pragma once

#include "engine/univfile.h"
