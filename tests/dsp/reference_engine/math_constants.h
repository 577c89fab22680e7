// Constants of the arithmetic every part of the library shares.
#pragma once

#include <numbers>

namespace zembrik::dsp {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
inline constexpr float kPiFloat = std::numbers::pi_v<float>;
inline constexpr float kTwoPiFloat = 2.0f * std::numbers::pi_v<float>;
inline constexpr float kHalfPiFloat = 0.5f * std::numbers::pi_v<float>;
inline constexpr float kFourPiFloat = 4.0f * std::numbers::pi_v<float>;

// ln 1000: a factor applied once per sample for t samples falls by 60 dB when it is
// exp(-kLn1000 / t).
inline constexpr double kLn1000 = 6.907755;

} // namespace zembrik::dsp
