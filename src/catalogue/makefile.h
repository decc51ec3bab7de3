// Moved to the engine, engine/makefile.h; kept so that code written against the old
// place builds while it moves.
#pragma once

#include "engine/makefile.h"
