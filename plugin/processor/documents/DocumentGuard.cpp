#include "processor/documents/DocumentGuard.h"

#include "wavetables/TableFiles.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace zembrik2 {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The characters of element and attribute names as JUCE's parser takes them, less the letters
// beyond ASCII, which no document of the program uses.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == ':' || c == '.';
}

// True when the bytes are well-formed UTF-8 (halves of UTF-16 surrogate pairs included: a
// UTF-16 file turns into them). JUCE steps over a character by the length its first byte
// announces, so a character cut short makes it step over what follows, the text's end among it.
bool isValidUtf8(const char* begin, const char* end)
{
    const auto* p = reinterpret_cast<const unsigned char*>(begin);
    const auto* e = reinterpret_cast<const unsigned char*>(end);
    while (p < e) {
        const unsigned lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // How many bytes follow, and the range of the first of them (the others are 80..BF);
        // the ranges leave out the longer spellings of shorter characters, such as a NUL.
        int extra = 0;
        unsigned low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (e - p <= extra || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= extra; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += extra + 1;
    }
    return true;
}

// Moves p from the quote that opens a JSON string onto the one that closes it; a backslash
// takes the next character with it. False when the string is not closed.
bool skipJsonString(const char*& p, const char* end)
{
    const char quote = *p;
    for (++p; p < end; ++p) {
        if (*p == quote)
            return true;
        if (*p == '\\' && ++p == end)
            return false;
    }
    return false;
}

// One pass over an XML document that checks what JUCE's parser would be given and copies it,
// leaving out the content of the root's unread children. Nothing recurses, so no document
// can exhaust the stack here either.
class XmlGuard {
public:
    XmlGuard(const char* text, size_t length, std::span<const UnreadElement> unreadChildren)
        : p(text), end(firstNul(text, length)), copyFrom(text), unread(unreadChildren)
    {
    }

    std::optional<juce::String> run()
    {
        if (!prolog() || !rootElement())
            return std::nullopt;
        copyUpTo(p);
        if (out.size() > static_cast<size_t>(maxDocumentBytes) || !isValidUtf8(out.data(), out.data() + out.size()))
            return std::nullopt;
        return juce::String::fromUTF8(out.data(), static_cast<int>(out.size()));
    }

private:
    // JUCE's parser reads a text up to its first NUL.
    static const char* firstNul(const char* text, size_t length)
    {
        const void* nul = std::memchr(text, 0, length);
        return nul != nullptr ? static_cast<const char*>(nul) : text + length;
    }

    bool at(std::string_view s) const
    {
        return static_cast<size_t>(end - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
    }

    // Moves past the next occurrence of s; false when there is none.
    bool skipPast(std::string_view s)
    {
        const std::string_view rest(p, static_cast<size_t>(end - p));
        const size_t found = rest.find(s);
        if (found == std::string_view::npos)
            return false;
        p += found + s.size();
        return true;
    }

    void skipSpace()
    {
        while (p < end && isSpace(*p))
            ++p;
    }

    bool name()
    {
        const char* start = p;
        while (p < end && isNameChar(*p))
            ++p;
        return p > start;
    }

    bool atStartTag() const { return end - p >= 2 && p[0] == '<' && isNameChar(p[1]); }

    // What is kept so far, counting what is still to be copied, stays within the bound.
    bool withinSize() const
    {
        return out.size() + static_cast<size_t>(p - copyFrom) <= static_cast<size_t>(maxDocumentBytes);
    }

    void copyUpTo(const char* position)
    {
        out.append(copyFrom, static_cast<size_t>(position - copyFrom));
        copyFrom = position;
    }

    // White space, comments, processing instructions and one document type, up to the root.
    bool prolog()
    {
        bool typeSeen = false;
        for (;;) {
            skipSpace();
            if (at("<?")) {
                p += 2;
                if (!skipPast("?>"))
                    return false;
            } else if (at("<!--")) {
                p += 4;
                if (!skipPast("-->"))
                    return false;
            } else if (!typeSeen && at("<!DOCTYPE")) {
                typeSeen = true;
                if (!documentType())
                    return false;
            } else {
                return atStartTag();
            }
        }
    }

    // JUCE ends a document type at the '>' that balances its '<'s. Its content is never used:
    // only entities other than the predefined ones would read it, and the guard refuses those.
    bool documentType()
    {
        p += 9;
        for (int open = 1; open > 0; ++p) {
            if (p == end)
                return false;
            if (*p == '<')
                ++open;
            else if (*p == '>')
                --open;
        }
        return true;
    }

    // One of the five predefined entities or a character reference of a character that is not NUL.
    bool entity()
    {
        ++p;
        for (const std::string_view named : {"amp;", "lt;", "gt;", "quot;", "apos;"})
            if (at(named)) {
                p += named.size();
                return true;
            }
        if (p == end || *p != '#')
            return false;
        ++p;
        const bool hex = p < end && (*p == 'x' || *p == 'X');
        if (hex)
            ++p;
        uint32_t code = 0;
        int digits = 0;
        for (; p < end && *p != ';'; ++p, ++digits) {
            const int digit = juce::CharacterFunctions::getHexDigitValue(static_cast<juce::juce_wchar>(*p));
            if (digit < 0 || (!hex && digit > 9) || digits == 7)
                return false;
            code = code * (hex ? 16u : 10u) + static_cast<uint32_t>(digit);
        }
        if (p == end || digits == 0 || code == 0 || code > 0x10FFFF)
            return false;
        ++p;
        return true;
    }

    bool quotedValue()
    {
        if (p == end || (*p != '"' && *p != '\''))
            return false;
        const char quote = *p++;
        for (;;) {
            if (p == end)
                return false;
            if (*p == quote) {
                ++p;
                return true;
            }
            if (*p == '&') {
                if (!entity())
                    return false;
            } else {
                ++p;
            }
        }
    }

    // At '<' and a name: the name, then attributes with quoted values, then "/>" (open false)
    // or ">" (open true).
    bool startTag(bool& open)
    {
        ++p;
        name(); // there is one: the caller saw it
        for (int attributes = 0;; ++attributes) {
            skipSpace();
            if (at("/>")) {
                p += 2;
                open = false;
                return true;
            }
            if (at(">")) {
                ++p;
                open = true;
                return true;
            }
            if (attributes == maxXmlAttributes || !name())
                return false;
            skipSpace();
            if (!at("="))
                return false;
            ++p;
            skipSpace();
            if (!quotedValue() || !withinSize())
                return false;
        }
    }

    // The unread entry whose tag names the element starting at p, if any.
    const UnreadElement* unreadAt() const
    {
        const char* nameEnd = p + 1;
        while (nameEnd < end && isNameChar(*nameEnd))
            ++nameEnd;
        const std::string_view tag(p + 1, static_cast<size_t>(nameEnd - p - 1));
        for (const auto& element : unread)
            if (tag == element.tag)
                return &element;
        return nullptr;
    }

    // The root element and everything in it, with an explicit count of open elements.
    bool rootElement()
    {
        bool open = false;
        if (!startTag(open))
            return false;
        for (int depth = open ? 1 : 0; depth > 0;) {
            if (p == end || !withinSize())
                return false;
            if (*p == '&') {
                if (!entity())
                    return false;
            } else if (*p != '<') {
                ++p;
            } else if (at("</")) {
                p += 2;
                if (!name())
                    return false;
                skipSpace();
                if (!at(">"))
                    return false;
                ++p;
                --depth;
            } else if (at("<!--")) {
                p += 4;
                if (!skipPast("-->"))
                    return false;
            } else if (at("<![CDATA[")) {
                p += 9;
                if (!skipPast("]]>"))
                    return false;
            } else if (!atStartTag() || depth >= maxDocumentNesting) {
                // A processing instruction, a document type, a stray '<', or one level too many.
                return false;
            } else if (const auto* element = depth == 1 ? unreadAt() : nullptr) {
                if (!leaveOut(*element))
                    return false;
            } else {
                if (!startTag(open))
                    return false;
                depth += open ? 1 : 0;
            }
        }
        return true;
    }

    // At the start of an unread child of the root: keeps it as an empty element, with its
    // attributes when they are kept, and moves past its content.
    bool leaveOut(const UnreadElement& element)
    {
        bool open = false;
        if (element.keepAttributes) {
            if (!startTag(open))
                return false;
            if (!open)
                return true;
            copyUpTo(p - 1);
            out += "/>";
        } else {
            copyUpTo(p);
            out += '<';
            out += element.tag;
            out += "/>";
            if (!skipTag(open))
                return false;
        }
        if (open && !skipContent())
            return false;
        copyFrom = p;
        return true;
    }

    // Moves past a start tag without looking at it, minding quoted values.
    bool skipTag(bool& open)
    {
        char quote = 0;
        for (++p; p < end; ++p) {
            if (quote != 0) {
                if (*p == quote)
                    quote = 0;
            } else if (*p == '"' || *p == '\'') {
                quote = *p;
            } else if (*p == '>') {
                open = p[-1] != '/';
                ++p;
                return true;
            }
        }
        return false;
    }

    // Moves past the content of an element left out, up to and with its end tag.
    bool skipContent()
    {
        // Markup that is not an element: how it opens and what closes it.
        static constexpr std::pair<std::string_view, std::string_view> markups[] = {
            {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"</", ">"}, {"<!", ">"}};
        for (int depth = 1; depth > 0;) {
            const void* next = std::memchr(p, '<', static_cast<size_t>(end - p));
            if (next == nullptr)
                return false;
            p = static_cast<const char*>(next);
            const auto* markup = std::find_if(std::begin(markups), std::end(markups),
                                              [this](const auto& m) { return at(m.first); });
            bool open = false;
            if (markup != std::end(markups)) {
                p += markup->first.size();
                if (!skipPast(markup->second))
                    return false;
                depth -= markup->first == "</" ? 1 : 0;
            } else {
                if (!skipTag(open))
                    return false;
                depth += open ? 1 : 0;
            }
        }
        return true;
    }

    const char* p;
    const char* const end;
    const char* copyFrom;
    std::span<const UnreadElement> unread;
    std::string out;
};

} // namespace

std::optional<juce::String> guardXml(const char* text, size_t length, std::span<const UnreadElement> unread)
{
    if (text == nullptr)
        return std::nullopt;
    return XmlGuard(text, length, unread).run();
}

bool passesJsonGuard(const juce::String& text)
{
    const char* p = text.toRawUTF8();
    const char* const end = p + text.getNumBytesAsUTF8();
    if (end - p > maxDocumentBytes || !isValidUtf8(p, end))
        return false;
    int depth = 0, digits = 0;
    for (; p < end; ++p) {
        const char c = *p;
        digits = c >= '0' && c <= '9' ? digits + 1 : 0;
        if (digits > maxJsonDigits)
            return false;
        if (c == '"' || c == '\'') {
            if (!skipJsonString(p, end))
                return false;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDocumentNesting)
                return false;
        } else if (c == ']' || c == '}') {
            if (--depth < 0)
                return false;
        }
    }
    return true;
}

std::optional<juce::MemoryBlock> readDocumentFile(const juce::File& file, int64_t maxBytes)
{
    if (!wt::isRegularFile(file.getFullPathName()))
        return std::nullopt;
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return std::nullopt;
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock(bytes, maxBytes + 1);
    if (static_cast<int64_t>(bytes.getSize()) > maxBytes)
        return std::nullopt;
    return bytes;
}

juce::String documentText(const juce::MemoryBlock& bytes)
{
    return juce::String::createStringFromData(bytes.getData(), static_cast<int>(bytes.getSize()));
}

} // namespace zembrik2
