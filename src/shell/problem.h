// The convention for a step that can fail, shared by the saved quotes, the
// data tool and the platform's file writes: see platform/problem.h.
#pragma once

#include "platform/problem.h"
