// The settings block the engine starts with, before any engine_process has replaced it.
#pragma once

#include "zembrik_dsp.h"

namespace zembrik::dsp {

EngineParams defaultEngineParams();

} // namespace zembrik::dsp
