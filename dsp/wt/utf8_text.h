// The little UTF-8 handling the table readers need: validity of names and paths, and the
// Unicode white space that number texts may start with.
#pragma once

#include <cstddef>
#include <string_view>

namespace zembrik::dsp {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One decoded character: its code point (U+FFFD for an invalid or cut-off sequence) and the
// bytes it took (at least 1, so a scan always advances).
struct Utf8Char {
    char32_t value;
    std::size_t length;
};

// Decodes the character starting at byte `at` (at < text.size()). Overlong forms, surrogates
// and values above U+10FFFF are invalid.
Utf8Char decodeUtf8(std::string_view text, std::size_t at);

bool isValidUtf8(std::string_view text);

// The characters with the Unicode White_Space property.
bool isUnicodeWhiteSpace(char32_t c);

// The index of the first character at or after `at` that is not white space.
std::size_t skipWhiteSpace(std::string_view text, std::size_t at);

// The text without white space at either end.
std::string_view trimWhiteSpace(std::string_view text);

} // namespace zembrik::dsp
