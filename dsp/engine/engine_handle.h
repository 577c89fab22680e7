// The opaque Engine handle of the flat interface is the engine itself. Internal code and
// tests convert between the two with a plain derived-to-base reference.
#pragma once

#include "engine/engine.h"

struct Engine : zembrik::dsp::Engine {};
