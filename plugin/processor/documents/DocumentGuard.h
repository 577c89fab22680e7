// The one guard every document the program reads passes before JUCE's parsers see it: plug-in
// states, presets, the settings file and the descriptions of VST3 bundles. JUCE's XML and JSON
// parsers descend once per nesting level, and its XML parser loops forever on a processing
// instruction followed by text, reads any file a document type names to expand an entity, and
// steps over the end of a text whose last character is cut short; JUCE's value trees take an
// attribute named "base64:..." for a block of whatever size its text names. A document the
// guard refuses is malformed, and its reader treats it as it treats any unreadable data.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zembrik2 {

// Largest document handed to a parser, both as it is and as JUCE's writer would write it again
// (which escapes a '"' into six bytes), so that what a reader accepts saves within what it
// reads. The parameter tree takes a few tens of kilobytes; a settings file with a long folder
// list a few hundred.
inline constexpr int64_t maxDocumentBytes = 8 * 1024 * 1024;

// Deepest nesting handed to a parser. The program's documents nest four levels, a bundle's
// description a handful.
inline constexpr int maxDocumentNesting = 64;

// Most attributes one XML element may carry. Writing an element out takes time in the square of
// its attribute count, so a restored tree with a million of them would stall the next save; the
// program's own elements carry a few.
inline constexpr int maxXmlAttributes = 256;

// Most elements an XML document may hold. Reading a parameter tree walks its children once per
// parameter, and every child stays in the tree to be written again; the program's documents
// hold a few hundred (one per parameter, and the rack).
inline constexpr int maxXmlElements = 4096;

// Most work JUCE's XML parser may do on the entities of a document's attribute values. It adds
// each entity (and the text before it) to the value read so far by measuring and copying all
// of that, so that a value's entities take the square of its length; the work is counted as
// the bytes of the value read so far at each entity, over the whole document, both as the
// document is and as JUCE's writer would write it again (every character beyond ASCII, every
// '"', '&', '<' and '>' an entity). At the bound JUCE reads a document in a few tens of
// milliseconds; a path of a thousand characters beyond ASCII takes a few million.
inline constexpr int64_t maxEntityWork = int64_t{1} << 30;

// Most digits in a row outside a JSON string: JUCE's JSON parser gathers an integer in 64 bits
// without a check, and a nineteenth digit can overflow them.
inline constexpr int maxJsonDigits = 18;

// A child of an XML document's root whose content no reader looks at: its children, and its
// attributes unless keepAttributes, are left out of the text a parser is given (the element
// itself stays, empty). Nothing left out counts against the size bound.
struct UnreadElement {
    const char* tag;
    bool keepAttributes;
};

// The text of an XML document (UTF-8, up to its first NUL) that may be given to JUCE's parser,
// or nothing when the document is malformed. The text runs from the start to the end of the
// root element, with the content of the root's unread children left out; it is valid UTF-8,
// and at most maxDocumentBytes long both as it is and as JUCE's writer would write it in its
// default text format (the largest it writes, escapes counted); it holds at most
// maxXmlElements elements, nests at most maxDocumentNesting deep, no element carries more
// than maxXmlAttributes attributes or one named "base64:...", and reading the entities of its
// values takes at most maxEntityWork both as it is and as it would be written. Besides white
// space, comments and processing instructions only a document type may come before the root;
// after the start of the root come no processing instruction and no document type, elements
// start with their name and take attributes with a quoted value, and every entity is one of
// the five predefined or a character reference.
std::optional<juce::String> guardXml(const char* text, size_t length, std::span<const UnreadElement> unread = {});

// What JUCE's writer makes of an attribute's value: the bytes it writes it in, and the work
// (see maxEntityWork) JUCE's parser does on its entities when it reads it back.
struct WrittenValueCost {
    int64_t bytes = 0;
    int64_t entityWork = 0;
};
WrittenValueCost writtenValueCost(const juce::String& value);

// True when JSON text may be given to JUCE's parser: valid UTF-8, at most maxDocumentBytes
// long, its arrays and objects nest at most maxDocumentNesting deep and it has no more than
// maxJsonDigits digits in a row, strings in either quote style with their escapes taken into
// account.
bool passesJsonGuard(const juce::String& text);

// A document file's bytes, or nothing when it is not a regular file (reading a pipe would
// block), cannot be read, or is larger than maxBytes.
std::optional<juce::MemoryBlock> readDocumentFile(const juce::File& file, int64_t maxBytes = maxDocumentBytes);

// A document file's bytes as text the way JUCE reads a file as text: UTF-8 without its
// byte-order mark, UTF-16 after one, and bytes that are not UTF-8 as Windows-1252.
juce::String documentText(const juce::MemoryBlock& bytes);

} // namespace zembrik2
