// The settings block an engine starts with, before any engine_process has replaced it: the
// one source of the default settings for the engine, its tools and its tests. Callers that
// build their own blocks start from it and change what they need.
#pragma once

#include "zembrik_dsp.h"

namespace zembrik::dsp {

EngineParams defaultEngineParams();

} // namespace zembrik::dsp
