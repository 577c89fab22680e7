// The document guard by itself: what JUCE writes and reads passes as it is, the crafted
// documents are refused, the bounds hold at their limits (the size both as the text is and as
// JUCE would write it again), and the unread parts of a stored rack are left out without
// counting against the size bound.
#include "plugin/processor/documents/document_fixtures.h"

#include "processor/documents/DocumentGuard.h"
#include "processor/documents/RackState.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using namespace zembrik2;
using zembrik::test::craftedJson;
using zembrik::test::craftedXml;
using zembrik::test::repeated;

std::optional<std::string> guarded(const std::string& text, std::span<const UnreadElement> unread = {})
{
    const auto kept = guardXml(text.data(), text.size(), unread);
    if (!kept)
        return std::nullopt;
    return kept->toStdString();
}

TEST(DocumentGuard, DocumentsAsJuceWritesThemPassUnchanged)
{
    juce::XmlElement root("Zembrik2");
    root.setAttribute("osc1Wave", "/home/me/tables/\"odd\" <name> & more\xc3\xa9.wav");
    root.setAttribute("zembrikPreset", "Pad\tWith\nBreaks");
    for (int i = 0; i < 3; ++i) {
        auto* param = root.createNewChildElement("PARAM");
        param->setAttribute("id", "p" + juce::String(i));
        param->setAttribute("value", 0.25 * i);
    }
    root.createNewChildElement("NOTE")->addTextElement("text with <markup> & \xe2\x82\xac");
    for (const auto& format : {juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine()}) {
        const std::string text = root.toString(format).trimEnd().toStdString();
        EXPECT_EQ(guarded(text), text);
    }
}

TEST(DocumentGuard, WhatJuceReadsBeforeAndInsideTheRootPasses)
{
    const char* const accepted[] = {
        "<R/>",
        "  \r\n<R a='single' b=\"double\" c = \"spaced\"/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a comment -->\n<?other instruction?>\n<R/>",
        "<!DOCTYPE R [<!ELEMENT R ANY> <!ENTITY e \"never used\">]>\n<!-- after it -->\n<R/>",
        "<R>text &amp; &lt;&gt;&quot;&apos; &#233; &#x20AC; &#X1F3B9;</R>",
        "<R><![CDATA[<not><markup/> <?p?> &e;]]><!-- <?p?> --></R>",
        "<R><a><b c=\"1\"></b ></a></R>",
        "<R a=\"x > y / z\"/>",
    };
    for (const char* text : accepted)
        EXPECT_EQ(guarded(text), text) << text;

    // What follows the root JUCE never reads; it is not handed on.
    EXPECT_EQ(guarded("<R>kept</R>\n<?p?>x<!-- \xff"), "<R>kept</R>");
}

TEST(DocumentGuard, CraftedDocumentsAreRefused)
{
    for (const auto& document : craftedXml("R"))
        EXPECT_FALSE(guarded(document.bytes)) << document.what;

    const char* const refused[] = {
        "", "   ", "text", "<!-- only a comment -->", "<?p?>", "<R", "<R>", "<R a=\"1\">",
        "< R/>", "<R a/>", "<R a=\"1\"b/>x", "<R><a></R>", "<R>&unknown;</R>", "<R>&#;</R>",
        "<R>&#0;</R>", "<R>&#x110000;</R>", "<R>&#12345678;</R>", "<R a=\"&amp\"/>", "<R><!x></R>",
        "<R></ R>", "<R></R", "<!DOCTYPE R <R/>", "<!DOCTYPE R><!DOCTYPE R><R/>", "<R>\xc0\x80</R>",
        "<R>\xed\xa0</R>", "<R>\x80</R>", "<R>\xf8\x88\x80\x80\x80</R>", "\xef\xbb\xbf<R/>",
        "<R\xc3\xa9/>",
    };
    for (const char* text : refused)
        EXPECT_FALSE(guarded(text)) << text;
}

TEST(DocumentGuard, NestingAttributesAndSizeAreBoundedAtTheirLimits)
{
    const auto nested = [](int levels) { return repeated("<a>", levels) + repeated("</a>", levels); };
    EXPECT_TRUE(guarded(nested(maxDocumentNesting)));
    EXPECT_FALSE(guarded(nested(maxDocumentNesting + 1)));
    EXPECT_FALSE(guarded(repeated("<a>", maxDocumentNesting) + "<b/>" + repeated("</a>", maxDocumentNesting)));

    const auto withAttributes = [](int count) {
        std::string text = "<R";
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string(i) + "=''";
        return text + "><c" + text.substr(2) + "/></R>";
    };
    EXPECT_TRUE(guarded(withAttributes(maxXmlAttributes)));
    EXPECT_FALSE(guarded(withAttributes(maxXmlAttributes + 1)));

    const auto withChildren = [](int count) { return "<R>" + repeated("<a/>", count - 1) + "</R>"; };
    EXPECT_TRUE(guarded(withChildren(maxXmlElements)));
    EXPECT_FALSE(guarded(withChildren(maxXmlElements + 1)));

    // A comment JUCE would not write again: the text as it is meets the bound.
    const auto sized = [](int64_t bytes) {
        const std::string frame = "<R><!----></R>";
        return "<R><!--" + std::string(static_cast<size_t>(bytes) - frame.size(), 'x') + "--></R>";
    };
    EXPECT_TRUE(guarded(sized(maxDocumentBytes)));
    EXPECT_FALSE(guarded(sized(maxDocumentBytes + 1)));
}

// The bytes JUCE writes the document the guard passes in, in its default text format.
int64_t writtenByJuce(const std::string& document, std::span<const UnreadElement> unread = {})
{
    const auto kept = guarded(document, unread);
    const auto xml = kept ? juce::parseXML(juce::String::fromUTF8(kept->data(), static_cast<int>(kept->size()))) : nullptr;
    if (xml == nullptr)
        return -1;
    juce::MemoryOutputStream out;
    xml->writeTo(out);
    return static_cast<int64_t>(out.getDataSize());
}

// Padded to the byte where JUCE would write it in more than the bound, a document is refused;
// one byte less, it passes, unless JUCE would drop a text the guard counts. The padding is the
// last attribute of the root, written as it is.
TEST(DocumentGuard, TheSizeBoundIsTheSizeJuceWritesTheDocumentIn)
{
    struct Shape {
        const char* what;
        std::string text;
        std::span<const UnreadElement> unread;
        bool exact;
    };
    const Shape shapes[] = {
        {"every kind of character written otherwise than as it is",
         "<R a=\"&quot;&amp;&lt;&gt;&apos;^`\t\n\r\x01\x7f \xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9 &#x1F3B9;&#34;&#10;\" pad='$'/>",
         {}, true},
        {"attributes wrapped onto lines of their own",
         "<Root a=\"" + std::string(30, 'a') + "\" b=\"" + std::string(40, 'b') + "\" c=\"c\" d=\"" + std::string(70, 'd')
             + "\" e=\"&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;\" f=\"f\" pad='$'/>",
         {}, true},
        {"nested children, wrapped at their depth and empty",
         "<R pad='$'><a x=\"" + std::string(50, 'x') + "\" y=\"" + std::string(20, 'y') + "\" z=\"z\"><bb p=\"" + std::string(61, 'p')
             + "\" q=\"1\"><c/></bb><empty></empty></a><d e=\"1\"/></R>",
         {}, true},
        {"white space and comments between elements", "<R pad='$'>\r\n <!---->\n <a/>\t<b> \n</b> </R>", {}, true},
        {"a rack's unread parts, measured as they are kept",
         "<R pad='$'><P v=\"1\"/><RACK order=\"1\"><LAYER><HOSTED state=\"" + std::string(1000, 'A')
             + "\"/></LAYER></RACK><HOSTED a=\"1\"><x/></HOSTED></R>",
         unreadRackParts, true},
        {"text, entities and CDATA", "<R pad='$'>text &amp; more<a/> tail &#x20AC;<![CDATA[<x> & \"]]><![CDATA[]]></R>",
         {}, false},
    };
    for (const auto& shape : shapes) {
        const size_t at = shape.text.find('$');
        const auto padded = [&](int64_t bytes) {
            return shape.text.substr(0, at) + std::string(static_cast<size_t>(bytes), 'x') + shape.text.substr(at + 1);
        };
        const int64_t unpadded = writtenByJuce(padded(0), shape.unread);
        ASSERT_GT(unpadded, 0) << shape.what;
        const int64_t largest = maxDocumentBytes - unpadded;
        EXPECT_FALSE(guarded(padded(largest + 1), shape.unread)) << shape.what;
        if (shape.exact) {
            EXPECT_EQ(writtenByJuce(padded(largest), shape.unread), maxDocumentBytes) << shape.what;
        }
    }
}

// The most repeats of a piece whose work (see maxEntityWork) the guard lets through.
int64_t mostWithin(const std::function<int64_t(int64_t)>& workOf)
{
    int64_t count = 0;
    while (workOf(count + 1) <= maxEntityWork)
        ++count;
    return count;
}

// Reading a value back takes JUCE's parser the square of its length in entities: a document
// passes while its values' entities take at most the bound's work, both as they stand and as
// JUCE would write them again.
TEST(DocumentGuard, TheWorkOfReadingEntitiesIsBounded)
{
    // An entity at k bytes of value read so far takes k.
    const auto oneByteEach = [](int64_t n) { return n * (n - 1) / 2; };
    const auto twoBytesEach = [](int64_t n) { return n * (n - 1); };
    const auto afterText = [](int64_t n) { return n * (int64_t{1} << 22) + n * (n - 1) / 2; };
    struct Case {
        const char* what;
        std::string before, piece;
        std::function<int64_t(int64_t)> workOf;
    };
    const Case cases[] = {
        {"quotes, which JUCE would write as entities", "", "\"", oneByteEach},
        {"characters beyond ASCII, which JUCE would write as entities", "", "\xc3\xa9", twoBytesEach},
        {"quotes as entities", "", "&quot;", oneByteEach},
        {"apostrophes as entities, which JUCE would write as they are", "", "&apos;", oneByteEach},
        {"letters as character references", "", "&#65;", oneByteEach},
        {"entities after a long text", std::string(size_t{1} << 22, 'x'), "&amp;", afterText},
    };
    for (const auto& c : cases) {
        const auto document = [&c](int64_t count) {
            return "<R a='" + c.before + repeated(c.piece, static_cast<int>(count)) + "'/>";
        };
        const int64_t most = mostWithin(c.workOf);
        EXPECT_TRUE(guarded(document(most))) << c.what << ": " << most;
        EXPECT_FALSE(guarded(document(most + 1))) << c.what << ": " << most + 1;
    }
    // A text between elements is read without that cost.
    const int64_t most = mostWithin(oneByteEach);
    EXPECT_TRUE(guarded("<R>" + repeated("&quot;", 4 * static_cast<int>(most)) + "</R>"));
}

TEST(DocumentGuard, JsonNestingCountsBracketsOutsideStringsOfEitherQuote)
{
    const auto nested = [](int levels) { return repeated("[", levels) + repeated("]", levels); };
    const std::string accepted[] = {
        "{\"Name\": \"x\", \"Classes\": [{\"Sub Categories\": [\"Fx\", \"Delay\"]}]}",
        "['[[[', \"{{{\", 'it\\'s', \"say \\\"[\\\"\", \"\\\\\"]",
        nested(maxDocumentNesting),
        "{\"a\": \"\xe2\x82\xac\"}",
        "[123456789012345678, -0.123456789012345678, \"12345678901234567890123\"]",
    };
    for (const auto& text : accepted)
        EXPECT_TRUE(passesJsonGuard(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())))) << text;

    for (const auto& document : craftedJson())
        EXPECT_FALSE(passesJsonGuard(juce::String::fromUTF8(document.bytes.data(), static_cast<int>(document.bytes.size()))))
            << document.what;
    // A nineteenth digit would overflow the 64 bits JUCE gathers an integer in.
    for (const std::string& text : {nested(maxDocumentNesting + 1), std::string("]["), std::string("['a\\"),
                                    std::string("[1234567890123456789]"),
                                    std::string(static_cast<size_t>(maxDocumentBytes) + 1, ' ')})
        EXPECT_FALSE(passesJsonGuard(juce::String::fromUTF8(text.data(), static_cast<int>(text.size()))))
            << text.substr(0, 40);
}

} // namespace
