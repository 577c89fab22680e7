#pragma once

namespace zembrik2 {

// With ZEMBRIK_DEBUG_NAN in the environment, prints where the first non-finite sample of
// the block appeared after `stage`; otherwise does nothing.
void scanForNonFinite(const char* stage, const float* left, const float* right, int numSamples);

} // namespace zembrik2
