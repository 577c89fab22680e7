// How the table reader takes numbers, integers, flags and texts from JSON values: leniently,
// so that a value of the wrong JSON type reads as something rather than failing the import.
#pragma once

#include "wt/import/vital_json.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zembrik::dsp {

// A number as a float: numbers convert (beyond the float range to ±infinity), strings give
// their lenient number, true 1, false 0, anything else 0.
float numberReading(const Json& value);

// An integer: JSON integers as they are (saturated to 64 bits), other numbers and lenient
// numbers truncated toward zero and saturated to 32 bits (NaN gives 0), true 1, false 0,
// anything else 0.
std::int64_t integerReading(const Json& value);

// A string's text, a number's decimal text, "1" and "0" for true and false, else empty.
std::string textOf(const Json& value);

// Whether a "normalize" flag is on: true, a number other than 0, or a string that reads as a
// non-zero integer or says "yes" or "true" (any case, white space around it ignored).
bool flagReading(const Json& value);

// The number a text starts with, after white space: sign, digits, a fraction and an
// exponent, the rest ignored. 0 when it starts with no number or the number lies beyond the
// double range.
double lenientNumber(std::string_view text);

// Base-64 (standard alphabet) to bytes, up to the first character or incomplete group that
// breaks the rules, and at most maxBytes (the readers never need more than that).
std::vector<std::uint8_t> decodeBase64(std::string_view text, std::size_t maxBytes);

// Saturating conversions: out-of-range values go to the nearest end, NaN to 0.
std::int32_t saturatingInt32(double value);
std::int64_t saturatingInt64(double value);
// To float with the IEEE result (±infinity beyond the float range), without the undefined
// behaviour of a plain cast of such values.
float toFloat(double value);

} // namespace zembrik::dsp
