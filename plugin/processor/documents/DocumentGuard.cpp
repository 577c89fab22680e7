#include "processor/documents/DocumentGuard.h"

#include "wavetables/TableFiles.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// What JUCE's XML writer writes in its default text format: the declaration (followed by two
// line ends) before the root element, a line end after it, and the elements indented by two
// spaces a level. Its line ends and its line length are read from the format itself.
constexpr std::string_view writtenDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr int64_t writtenIndentStep = 2;

const juce::XmlElement::TextFormat& writtenFormat()
{
    static const juce::XmlElement::TextFormat format;
    return format;
}

int64_t writtenNewLineBytes() { return static_cast<int64_t>(std::strlen(writtenFormat().newLineChars)); }

int64_t decimalDigits(uint32_t n)
{
    int64_t digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

// The characters JUCE's XML writer copies as they are.
bool isWrittenAsItIs(uint32_t c)
{
    constexpr std::string_view punctuation = " .,;:-()_+=?!$#@[]/|*%~{}'\\";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || (c < 0x80 && punctuation.find(static_cast<char>(c)) != std::string_view::npos);
}

// Bytes JUCE's XML writer spends on one character of an attribute's value or of a text: a
// character it does not copy as it is becomes an entity, "&quot;" or a character reference
// such as "&#233;" (line ends in a text stay as they are).
int64_t writtenBytes(uint32_t c, bool inAttribute)
{
    if (isWrittenAsItIs(c))
        return 1;
    switch (c) {
    case '&':
        return 5;
    case '"':
        return 6;
    case '<':
    case '>':
        return 4;
    case '\n':
    case '\r':
        if (!inAttribute)
            return 1;
        break;
    default:
        break;
    }
    return 3 + decimalDigits(c);
}

int64_t utf8Bytes(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// One pass over an XML document that checks what JUCE's parser would be given and copies it,
// leaving out the content of the root's unread children, and measures what is kept by the
// bytes JUCE's writer would write it in (in its default text format, the largest it writes,
// and counting what JUCE would drop, text and its indentation, as if it wrote it). Nothing
// recurses, so no document can exhaust the stack here either.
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
        if (!withinSize() || !isValidUtf8(out.data(), out.data() + out.size()))
            return std::nullopt;
        return juce::String::fromUTF8(out.data(), static_cast<int>(out.size()));
    }

private:
    // An element whose end tag is still to come, as the writer lays it out.
    struct OpenElement {
        int64_t indent;
        int64_t tagLength;
        bool hasChild;
    };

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

    // The character at p, moving p past it. Malformed UTF-8 gives some character here; the
    // document is refused for it once it has been copied.
    uint32_t nextCharacter()
    {
        const auto lead = static_cast<unsigned char>(*p++);
        if (lead < 0xC0)
            return lead;
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        uint32_t c = lead & (0x3Fu >> extra);
        for (int i = 0; i < extra && p < end; ++i)
            c = (c << 6) | (static_cast<unsigned char>(*p++) & 0x3Fu);
        return c;
    }

    // What is kept so far, counting what is still to be copied, what writing it takes,
    // counting a pending text, and the work of reading the entities of its values stay within
    // their bounds.
    bool withinSize() const
    {
        const int64_t pendingText = textHasContent ? textBytes : 0;
        return out.size() + static_cast<size_t>(p - copyFrom) <= static_cast<size_t>(maxDocumentBytes)
            && written + pendingText <= maxDocumentBytes && sourceEntityWork <= maxEntityWork
            && writtenEntityWork <= maxEntityWork;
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

    // One of the five predefined entities or a character reference of a character that is not
    // NUL; c is the character it stands for.
    bool entity(uint32_t& c)
    {
        ++p;
        static constexpr std::pair<std::string_view, char> named[] = {
            {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
        for (const auto& [spelling, character] : named)
            if (at(spelling)) {
                p += spelling.size();
                c = static_cast<uint32_t>(character);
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
        c = code;
        return true;
    }

    // A quoted value; bytes is what writing it takes between its quotes. Adds the work of
    // reading its entities, as it is and as it would be written, to the document's.
    bool quotedValue(int64_t& bytes)
    {
        if (p == end || (*p != '"' && *p != '\''))
            return false;
        const char quote = *p++;
        int64_t decoded = 0;
        for (bytes = 0;;) {
            if (p == end)
                return false;
            if (*p == quote) {
                ++p;
                return true;
            }
            uint32_t c = 0;
            if (*p == '&') {
                if (!entity(c))
                    return false;
                sourceEntityWork += decoded;
            } else {
                c = nextCharacter();
            }
            const int64_t cost = writtenBytes(c, true);
            writtenEntityWork += cost > 1 ? decoded : 0;
            bytes += cost;
            decoded += utf8Bytes(c);
        }
    }

    // At '<' and a name: the name, then attributes with quoted values, then "/>" (isOpen false)
    // or ">" (isOpen true). Counts what the writer writes up to the end of the attributes for
    // an element indented by indent (attributes move to lines of their own past the writer's
    // line length); tagLength is the name's.
    bool startTag(bool& isOpen, int64_t indent, int64_t& tagLength)
    {
        ++p;
        const char* tag = p;
        name(); // there is one: the caller saw it
        tagLength = p - tag;
        written += indent + 1 + tagLength;
        int64_t lineLength = 0;
        for (int attributes = 0;; ++attributes) {
            skipSpace();
            if (at("/>")) {
                p += 2;
                isOpen = false;
                return true;
            }
            if (at(">")) {
                ++p;
                isOpen = true;
                return true;
            }
            const char* attribute = p;
            if (attributes == maxXmlAttributes || !name())
                return false;
            const std::string_view attributeName(attribute, static_cast<size_t>(p - attribute));
            // JUCE's value trees read such an attribute as a block of the size its text names,
            // whatever it holds; none of the program's documents writes one.
            if (attributeName.starts_with("base64:"))
                return false;
            skipSpace();
            if (!at("="))
                return false;
            ++p;
            skipSpace();
            int64_t valueBytes = 0;
            if (!quotedValue(valueBytes))
                return false;
            if (lineLength > writtenFormat().lineWrapLength) {
                written += writtenNewLineBytes() + indent + tagLength + 1;
                lineLength = 0;
            }
            const int64_t bytes = 1 + static_cast<int64_t>(attributeName.size()) + 2 + valueBytes + 1;
            written += bytes;
            lineLength += bytes;
            if (!withinSize())
                return false;
        }
    }

    // A child of the innermost open element begins: the first one turns the element's "/>"
    // into ">" and an end tag on a line of its own; an element goes on a new line.
    void addChild(bool isElement)
    {
        auto& parent = openElements.back();
        if (!parent.hasChild) {
            parent.hasChild = true;
            written += 1 + writtenNewLineBytes() + parent.indent + 2 + parent.tagLength + 1;
        }
        if (isElement)
            written += writtenNewLineBytes();
    }

    // The text between two pieces of markup (comments aside) is one text of the element,
    // unless it is all white space.
    void textCharacter(uint32_t c)
    {
        textBytes += writtenBytes(c, false);
        textHasContent = textHasContent || c >= 0x80 || !isSpace(static_cast<char>(c));
    }

    void endText()
    {
        if (textHasContent) {
            addChild(false);
            written += textBytes;
        }
        textBytes = 0;
        textHasContent = false;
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

    // At the start of an element: counts it, and reads its start tag (or leaves an unread
    // child of the root out), opening it when it has content.
    bool element()
    {
        if (++elements > maxXmlElements)
            return false;
        const auto indent = writtenIndentStep * static_cast<int64_t>(openElements.size());
        if (!openElements.empty())
            addChild(true);
        if (const auto* unreadElement = openElements.size() == 1 ? unreadAt() : nullptr)
            return leaveOut(*unreadElement, indent);
        bool isOpen = false;
        int64_t tagLength = 0;
        if (!startTag(isOpen, indent, tagLength))
            return false;
        if (isOpen)
            openElements.push_back({indent, tagLength, false});
        else
            written += 2;
        return true;
    }

    // The root element and everything in it.
    bool rootElement()
    {
        if (!element())
            return false;
        while (!openElements.empty()) {
            if (p == end || !withinSize())
                return false;
            if (*p == '&') {
                uint32_t c = 0;
                if (!entity(c))
                    return false;
                // Counted even when it is white space, which JUCE would drop: the measure errs
                // on the large side.
                textCharacter(c);
                textHasContent = true;
            } else if (*p != '<') {
                textCharacter(nextCharacter());
            } else if (at("<!--")) {
                // A comment is left out of the text around it.
                p += 4;
                if (!skipPast("-->"))
                    return false;
            } else {
                endText();
                if (!markup())
                    return false;
            }
        }
        return true;
    }

    // At '<' inside the root, not a comment: an end tag, a CDATA section or an element.
    bool markup()
    {
        if (at("</")) {
            p += 2;
            if (!name())
                return false;
            skipSpace();
            if (!at(">"))
                return false;
            ++p;
            written += openElements.back().hasChild ? 0 : 2;
            openElements.pop_back();
            return true;
        }
        if (at("<![CDATA["))
            return cdata();
        // A processing instruction, a document type, a stray '<', or one level too many.
        if (!atStartTag() || openElements.size() >= static_cast<size_t>(maxDocumentNesting))
            return false;
        return element();
    }

    // A CDATA section, a text of its own even when empty.
    bool cdata()
    {
        p += 9;
        const char* const start = p;
        if (!skipPast("]]>"))
            return false;
        const char* const close = p - 3;
        addChild(false);
        for (p = start; p < close;)
            written += writtenBytes(nextCharacter(), false);
        p = close + 3;
        return true;
    }

    // At the start of an unread child of the root: keeps it as an empty element, with its
    // attributes when they are kept, and moves past its content.
    bool leaveOut(const UnreadElement& element, int64_t indent)
    {
        bool isOpen = false;
        if (element.keepAttributes) {
            int64_t tagLength = 0;
            if (!startTag(isOpen, indent, tagLength))
                return false;
            written += 2;
            if (!isOpen)
                return true;
            copyUpTo(p - 1);
            out += "/>";
        } else {
            copyUpTo(p);
            out += '<';
            out += element.tag;
            out += "/>";
            written += indent + 1 + static_cast<int64_t>(std::strlen(element.tag)) + 2;
            if (!skipTag(isOpen))
                return false;
        }
        if (isOpen && !skipContent())
            return false;
        copyFrom = p;
        return true;
    }

    // Moves past a start tag without looking at it, minding quoted values.
    bool skipTag(bool& isOpen)
    {
        char quote = 0;
        for (++p; p < end; ++p) {
            if (quote != 0) {
                if (*p == quote)
                    quote = 0;
            } else if (*p == '"' || *p == '\'') {
                quote = *p;
            } else if (*p == '>') {
                isOpen = p[-1] != '/';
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
            bool isOpen = false;
            if (markup != std::end(markups)) {
                p += markup->first.size();
                if (!skipPast(markup->second))
                    return false;
                depth -= markup->first == "</" ? 1 : 0;
            } else {
                if (!skipTag(isOpen))
                    return false;
                depth += isOpen ? 1 : 0;
            }
        }
        return true;
    }

    const char* p;
    const char* const end;
    const char* copyFrom;
    std::span<const UnreadElement> unread;
    std::string out;
    std::vector<OpenElement> openElements;
    int elements = 0;
    // The work of reading the entities of the values so far, as they are and as they would be
    // written (see maxEntityWork).
    int64_t sourceEntityWork = 0;
    int64_t writtenEntityWork = 0;
    // What writing the kept document takes so far, the declaration and line ends around the
    // root included.
    int64_t written = static_cast<int64_t>(writtenDeclaration.size()) + 3 * writtenNewLineBytes();
    // The text since the last piece of markup: what writing it takes, and whether it is more
    // than white space.
    int64_t textBytes = 0;
    bool textHasContent = false;
};

} // namespace

std::optional<juce::String> guardXml(const char* text, size_t length, std::span<const UnreadElement> unread)
{
    if (text == nullptr)
        return std::nullopt;
    return XmlGuard(text, length, unread).run();
}

WrittenValueCost writtenValueCost(const juce::String& value)
{
    WrittenValueCost cost;
    int64_t decoded = 0;
    for (auto character = value.getCharPointer(); !character.isEmpty();) {
        const auto c = static_cast<uint32_t>(character.getAndAdvance());
        const int64_t bytes = writtenBytes(c, true);
        cost.bytes += bytes;
        cost.entityWork += bytes > 1 ? decoded : 0;
        decoded += utf8Bytes(c);
    }
    return cost;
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
