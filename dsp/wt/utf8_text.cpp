/*
 * Decodes UTF-8 one character at a time and builds validation, white-space skipping and trimming
 * on that decoder. Every scan advances by the decoded length, which is at least one byte, so
 * malformed input cannot stall a loop.
 */
#include "wt/utf8_text.h"

namespace zembrik::dsp {

Utf8Char decodeUtf8(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Bytes below 0x80 are ASCII and stand for themselves.
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {lead, 1};

    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    // 0xC0 and 0xC1 are excluded because they can only start overlong two-byte forms. Stray
    // continuation bytes 0x80..0xBF and leads 0xF5..0xFF fall to the else branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return {kReplacementCharacter, 1};
    }
    // A sequence cut off by the end of the text consumes one byte, so the bytes after the lead are
    // examined again on their own.
    if (text.size() - at < length)
        return {kReplacementCharacter, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return {kReplacementCharacter, 1};
        value = (value << 6) | (next & 0x3F);
    }
    // `smallest` rejects overlong forms. For example, E0 80 80 decodes to 0, which is below 0x800,
    // so it gives U+FFFD.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {kReplacementCharacter, 1};
    return {value, length};
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = decodeUtf8(text, at);
        // A genuine U+FFFD in the text takes three bytes; a decoding failure takes one.
        if (c.value == kReplacementCharacter && c.length == 1)
            return false;
        at += c.length;
    }
    return true;
}

bool isUnicodeWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
        || c == 0x205F || c == 0x3000;
}

std::size_t skipWhiteSpace(std::string_view text, std::size_t at)
{
    while (at < text.size()) {
        const Utf8Char c = decodeUtf8(text, at);
        if (!isUnicodeWhiteSpace(c.value))
            break;
        at += c.length;
    }
    return at;
}

std::string_view trimWhiteSpace(std::string_view text)
{
    const std::size_t begin = skipWhiteSpace(text, 0);
    std::size_t end = begin;
    // `end` follows the byte just after the last character that is not white space, so trailing
    // white space, multi-byte kinds included, is dropped. All-white text yields an empty view.
    for (std::size_t at = begin; at < text.size();) {
        const Utf8Char c = decodeUtf8(text, at);
        at += c.length;
        if (!isUnicodeWhiteSpace(c.value))
            end = at;
    }
    return text.substr(begin, end - begin);
}

} // namespace zembrik::dsp
