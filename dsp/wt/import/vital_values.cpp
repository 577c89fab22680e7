/*
 * Turns JSON values of any type into the floats, integers, flags and texts the table reader asks
 * for, and decodes base-64 with a cap on the output. Strings go through lenientNumber, which scans
 * for the leading number itself and then hands exactly that span to std::from_chars, so trailing
 * text never makes a read fail. Results from doubles pass through saturatingInt32, saturatingInt64
 * or toFloat, which clamp or give infinity instead of casting an out-of-range value. The base-64
 * decoder looks each byte up in a table built at compile time that marks it as a 6-bit value,
 * padding or invalid.
 */
#include "wt/import/vital_values.h"

#include "wt/utf8_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace zembrik::dsp {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Returns the first index at or after `at` that is not an ASCII digit, or text.size(); an `at`
// already at or past the end comes back unchanged.
std::size_t skipDigits(std::string_view text, std::size_t at)
{
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at;
}

// `lower` must already be all lower case: only A to Z in `text` are folded, and any other byte
// must match exactly.
bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

// Both sentinels are negative, so one `< 0` test rejects either, while the decoder can still tell
// padding apart where padding is allowed.
constexpr int kNotBase64 = -1;
constexpr int kPadding = -2;

// Every byte maps to kNotBase64 except the 64 alphabet characters, which map to their 6-bit index
// (A is 0, / is 63), and '=', which maps to kPadding.
constexpr std::array<int, 256> base64Values()
{
    std::array<int, 256> values{};
    values.fill(kNotBase64);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    values['='] = kPadding;
    return values;
}

constexpr std::array<int, 256> kBase64Values = base64Values();

} // namespace

// Truncates toward zero before comparing, so 2147483647.9 gives 2147483647 and -2.5 gives -2; both
// limits are exact as doubles, and infinities fall into the clamps.
std::int32_t saturatingInt32(double value)
{
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    if (truncated >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(truncated);
}

std::int64_t saturatingInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exact in double; every double below it converts.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    // -2^63 is exactly the int64 minimum and converts; only values strictly below it clamp here.
    if (value < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

float toFloat(double value)
{
    // Halfway between the largest float and 2^128: from here on IEEE rounding gives infinity.
    constexpr double overflow = 0x1.ffffffp+127;
    // Example: 3.5e38 lies past the limit and gives +infinity. NaN fails the comparison and
    // reaches the cast, which keeps it NaN.
    if (std::fabs(value) >= overflow)
        return value > 0.0 ? std::numeric_limits<float>::infinity()
                           : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Example: "  -1.5e3xyz" ends after "e3" and gives -1500; in "2e" the exponent has no digits, so
// only "2" is read; ".5" reads as 0.5.
double lenientNumber(std::string_view text)
{
    const std::size_t start = skipWhiteSpace(text, 0);
    std::size_t at = start;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const std::size_t mantissa = at;
    at = skipDigits(text, at);
    if (at < text.size() && text[at] == '.')
        at = skipDigits(text, at + 1);
    // There is no digit on either side of the point, as in "+." or "abc", so there is nothing to
    // convert.
    if (at == mantissa)
        return 0.0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        const std::size_t end = skipDigits(text, exponent);
        if (end > exponent)
            at = end;
    }
    // from_chars takes no leading '+', and reads a lone "." or "-." as no number.
    std::size_t first = start;
    // Any sign sits at `start`. A '+' is stepped over, and a '-' stays for from_chars.
    if (text[first] == '+')
        ++first;
    double value = 0.0;
    const auto result = std::from_chars(text.data() + first, text.data() + at, value);
    // An overflowing number such as "1e999" gives result_out_of_range and reads as 0, and so does
    // a range that from_chars does not consume in full.
    if (result.ec != std::errc() || result.ptr != text.data() + at)
        return 0.0;
    return value;
}

// Integers cast straight to float, so large ones round to the nearest float. Doubles and string
// numbers go through toFloat, so values beyond the float range become infinities.
float numberReading(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_integer:
        return static_cast<float>(value.get_ref<const Json::number_integer_t&>());
    case Json::value_t::number_unsigned:
        return static_cast<float>(value.get_ref<const Json::number_unsigned_t&>());
    case Json::value_t::number_float:
        return toFloat(value.get_ref<const Json::number_float_t&>());
    case Json::value_t::string:
        return toFloat(lenientNumber(value.get_ref<const Json::string_t&>()));
    case Json::value_t::boolean:
        return value.get_ref<const Json::boolean_t&>() ? 1.0f : 0.0f;
    case Json::value_t::null:
    case Json::value_t::object:
    case Json::value_t::array:
    case Json::value_t::binary:
    case Json::value_t::discarded:
    default:
        return 0.0f;
    }
}

// JSON integers keep all 64 bits, but doubles and numeric strings saturate at 32: the double 1e12
// gives 2147483647, while the integer 1000000000000 stays as it is.
std::int64_t integerReading(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_integer:
        return value.get_ref<const Json::number_integer_t&>();
    case Json::value_t::number_unsigned: {
        const Json::number_unsigned_t number = value.get_ref<const Json::number_unsigned_t&>();
        constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        // Unsigned values above the int64 maximum clamp to it: 18446744073709551615 gives
        // 9223372036854775807.
        return static_cast<std::int64_t>(std::min(number, largest));
    }
    case Json::value_t::number_float:
        return saturatingInt32(value.get_ref<const Json::number_float_t&>());
    case Json::value_t::string:
        return saturatingInt32(lenientNumber(value.get_ref<const Json::string_t&>()));
    case Json::value_t::boolean:
        return value.get_ref<const Json::boolean_t&>() ? 1 : 0;
    case Json::value_t::null:
    case Json::value_t::object:
    case Json::value_t::array:
    case Json::value_t::binary:
    case Json::value_t::discarded:
    default:
        return 0;
    }
}

// Numbers are printed by the JSON library's dump, so the text matches the value's serialised form.
std::string textOf(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return value.get_ref<const Json::string_t&>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return value.dump();
    case Json::value_t::boolean:
        return value.get_ref<const Json::boolean_t&>() ? "1" : "0";
    case Json::value_t::null:
    case Json::value_t::object:
    case Json::value_t::array:
    case Json::value_t::binary:
    case Json::value_t::discarded:
    default:
        return {};
    }
}

bool flagReading(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get_ref<const Json::boolean_t&>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        // Any non-zero number counts, fractions included: the number 0.5 is on, but the string
        // "0.5" is not.
        return value.get<double>() != 0.0;
    case Json::value_t::string: {
        const std::string_view text = value.get_ref<const Json::string_t&>();
        // saturatingInt64 truncates, so "0.5" reads as 0 and falls through to the word test, while
        // "2" or "1e30" are on.
        if (saturatingInt64(lenientNumber(text)) != 0)
            return true;
        const std::string_view word = trimWhiteSpace(text);
        return equalsIgnoringAsciiCase(word, "yes") || equalsIgnoringAsciiCase(word, "true");
    }
    case Json::value_t::null:
    case Json::value_t::object:
    case Json::value_t::array:
    case Json::value_t::binary:
    case Json::value_t::discarded:
    default:
        return false;
    }
}

// Only whole four-character groups are read; a trailing group of one to three characters is
// ignored. Decoding stops at the first group that has a character outside the alphabet, or padding
// in its first two places. Groups that follow a padded group are still decoded.
std::vector<std::uint8_t> decodeBase64(std::string_view text, std::size_t maxBytes)
{
    std::vector<std::uint8_t> bytes;
    // Reserves no more than maxBytes, so a long text with a small cap never allocates for the
    // whole text.
    bytes.reserve(std::min(maxBytes, text.size() / 4 * 3));
    // The loop stops once maxBytes is reached, but the last group can add up to two bytes too
    // many. Example: maxBytes 4 gives 3 then 6 bytes, and the resize below trims them to 4.
    for (std::size_t at = 0; at + 4 <= text.size() && bytes.size() < maxBytes; at += 4) {
        int v[4];
        for (std::size_t i = 0; i < 4; ++i)
            v[i] = kBase64Values[static_cast<unsigned char>(text[at + i])];
        // Example: "TQ==" gives v = 19, 16, padding, padding, and one byte, 19<<2 | 16>>4 = 77.
        if (v[0] < 0 || v[1] < 0 || v[2] == kNotBase64 || v[3] == kNotBase64)
            break;
        bytes.push_back(static_cast<std::uint8_t>(v[0] << 2 | v[1] >> 4));
        if (v[2] == kPadding)
            continue;  // one byte; the fourth character carries nothing
        // The low four bits of the second character become the high nibble, and the top four bits
        // of the third character become the low nibble.
        bytes.push_back(static_cast<std::uint8_t>((v[1] & 0x0F) << 4 | v[2] >> 2));
        if (v[3] == kPadding)
            continue;
        bytes.push_back(static_cast<std::uint8_t>((v[2] & 0x03) << 6 | v[3]));
    }
    if (bytes.size() > maxBytes)
        bytes.resize(maxBytes);
    return bytes;
}

} // namespace zembrik::dsp
