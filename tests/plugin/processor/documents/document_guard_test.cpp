// The document guard by itself: what JUCE writes and reads passes as it is, the crafted
// documents are refused, the bounds hold at their limits, and the unread parts of a stored rack
// are left out without counting against the size bound.
#include "plugin/processor/documents/document_fixtures.h"

#include "processor/documents/DocumentGuard.h"
#include "processor/documents/RackState.h"

#include <gtest/gtest.h>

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

    const auto sized = [](int64_t bytes) {
        const std::string frame = "<R a=\"\"/>";
        return "<R a=\"" + std::string(static_cast<size_t>(bytes) - frame.size(), 'x') + "\"/>";
    };
    EXPECT_TRUE(guarded(sized(maxDocumentBytes)));
    EXPECT_FALSE(guarded(sized(maxDocumentBytes + 1)));
}

TEST(DocumentGuard, TheUnreadPartsOfAStoredRackAreLeftOut)
{
    const std::string hostedState(9 * 1024 * 1024, 'A');
    const std::string stored =
        "<Zembrik2 osc1Wave=\"factory:SHAPES\"><PARAM id=\"glide\" value=\"1.5\"/>"
        "<RACK zembrikGain=\"0.5\" order=\"102,100,101\" builtin=\"1,0,1\">"
        "<LAYER slot=\"0\"><HOSTED name=\"Synth\" state=\"" + hostedState + "\"/></LAYER>"
        "<FX slot=\"1\"><PLUGIN name='a > b' state=\"" + hostedState + "\"><?p?>"
        + repeated("<deep>", 100000) + repeated("</deep>", 100000) + "</PLUGIN></FX></RACK>"
        "<HOSTED name=\"Old\" state=\"" + hostedState + "\"><inner/></HOSTED>"
        "<PARAM id=\"detune\" value=\"3\"/><SUB><RACK><LAYER/></RACK></SUB></Zembrik2>";
    EXPECT_EQ(guarded(stored, unreadRackParts),
              "<Zembrik2 osc1Wave=\"factory:SHAPES\"><PARAM id=\"glide\" value=\"1.5\"/>"
              "<RACK zembrikGain=\"0.5\" order=\"102,100,101\" builtin=\"1,0,1\"/>"
              "<HOSTED/><PARAM id=\"detune\" value=\"3\"/><SUB><RACK><LAYER/></RACK></SUB></Zembrik2>");
    EXPECT_FALSE(guarded(stored)) << "read whole, the same document is refused";

    EXPECT_EQ(guarded("<R><RACK order=\"100\"/><HOSTED a=\"1\"/></R>", unreadRackParts), "<R><RACK order=\"100\"/><HOSTED/></R>");
    EXPECT_FALSE(guarded("<R><RACK><LAYER></RACK></R>", unreadRackParts)) << "a rack never closed";
    EXPECT_FALSE(guarded("<R><RACK order=\"&e;\"/></R>", unreadRackParts)) << "kept attributes are read";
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
