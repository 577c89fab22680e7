// A state saved before the parameters were declared in one table: every value it stores comes
// back to the same parameter, so projects and presets saved then still load as they were.
#include "plugin/processor/documents/state_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace zembrik2;

// Every parameter away from its default, with the state's own properties, as saved then.
constexpr const char* earlierSavedState = R"(<Zembrik2 osc1Wave="factory:AH OO" osc2Wave="factory:SOFT" osc3Wave="factory:SHAPES" progression="4">
    <PARAM id="arpGate" value="0.2436"/> <PARAM id="arpOn" value="1"/>
    <PARAM id="arpPattern" value="2"/> <PARAM id="arpRate" value="8"/>
    <PARAM id="arpSpeed" value="0.9932"/> <PARAM id="arpSync" value="0"/>
    <PARAM id="attack" value="0.9279"/> <PARAM id="chorus" value="0.669"/>
    <PARAM id="chorusDepth" value="0.182"/> <PARAM id="chorusRate" value="0.06616"/>
    <PARAM id="delayFeedback" value="0.1106"/> <PARAM id="delayMix" value="0.708"/>
    <PARAM id="delayPingPong" value="0.747"/> <PARAM id="delayTime" value="2"/>
    <PARAM id="delayTone" value="1716"/> <PARAM id="detune" value="59.84"/>
    <PARAM id="glide" value="0.6491"/> <PARAM id="glideCascade" value="0.825"/>
    <PARAM id="glideCurve" value="0.312"/> <PARAM id="key" value="4"/> <PARAM id="minor" value="1"/>
    <PARAM id="move" value="2"/> <PARAM id="nlDepth" value="0.683"/> <PARAM id="nlEnd" value="4.69"/>
    <PARAM id="nlNote" value="1"/> <PARAM id="nlRate" value="2"/> <PARAM id="nlStart" value="3.382"/>
    <PARAM id="nvDepth" value="44.84"/> <PARAM id="nvEnd" value="4.023"/> <PARAM id="nvNote" value="3"/>
    <PARAM id="nvRate" value="1.549"/> <PARAM id="nvStart" value="4.75"/> <PARAM id="octave" value="2"/>
    <PARAM id="oneFinger" value="1"/> <PARAM id="osc1Blend" value="0.681"/>
    <PARAM id="osc1Detune" value="0.168"/> <PARAM id="osc1Fine" value="-11.6"/>
    <PARAM id="osc1Frame" value="0.89"/> <PARAM id="osc1Level" value="0.703"/>
    <PARAM id="osc1Morph" value="2"/> <PARAM id="osc1MorphAmt" value="0.072"/>
    <PARAM id="osc1Motion" value="0.864"/> <PARAM id="osc1On" value="1"/>
    <PARAM id="osc1Pan" value="-0.168"/> <PARAM id="osc1Phase" value="0.007"/>
    <PARAM id="osc1Random" value="0.02"/> <PARAM id="osc1Route" value="1"/>
    <PARAM id="osc1Semi" value="-7"/> <PARAM id="osc1Speed" value="0.1192"/>
    <PARAM id="osc1Stereo" value="0.494"/> <PARAM id="osc1Unison" value="15"/>
    <PARAM id="osc1Warp" value="2"/> <PARAM id="osc1WarpAmt" value="0.046"/>
    <PARAM id="osc2Blend" value="0.928"/> <PARAM id="osc2Detune" value="0.415"/>
    <PARAM id="osc2Fine" value="37.8"/> <PARAM id="osc2Frame" value="0.137"/>
    <PARAM id="osc2Level" value="0.95"/> <PARAM id="osc2Morph" value="2"/>
    <PARAM id="osc2MorphAmt" value="0.319"/> <PARAM id="osc2Motion" value="0.111"/>
    <PARAM id="osc2On" value="1"/> <PARAM id="osc2Pan" value="0.326"/>
    <PARAM id="osc2Phase" value="0.254"/> <PARAM id="osc2Random" value="0.267"/>
    <PARAM id="osc2Route" value="1"/> <PARAM id="osc2Semi" value="17"/>
    <PARAM id="osc2Speed" value="0.9316"/> <PARAM id="osc2Stereo" value="0.741"/>
    <PARAM id="osc2Unison" value="4"/> <PARAM id="osc2Warp" value="2"/>
    <PARAM id="osc2WarpAmt" value="0.293"/> <PARAM id="osc3Blend" value="0.175"/>
    <PARAM id="osc3Detune" value="0.662"/> <PARAM id="osc3Fine" value="87.2"/>
    <PARAM id="osc3Frame" value="0.384"/> <PARAM id="osc3Level" value="0.197"/>
    <PARAM id="osc3Morph" value="4"/> <PARAM id="osc3MorphAmt" value="0.566"/>
    <PARAM id="osc3Motion" value="0.358"/> <PARAM id="osc3On" value="1"/>
    <PARAM id="osc3Pan" value="0.82"/> <PARAM id="osc3Phase" value="0.501"/>
    <PARAM id="osc3Random" value="0.514"/> <PARAM id="osc3Route" value="1"/>
    <PARAM id="osc3Semi" value="41"/> <PARAM id="osc3Speed" value="2.918"/>
    <PARAM id="osc3Stereo" value="0.988"/> <PARAM id="osc3Unison" value="8"/>
    <PARAM id="osc3Warp" value="3"/> <PARAM id="osc3WarpAmt" value="0.54"/>
    <PARAM id="output" value="-12.72"/> <PARAM id="preDelay" value="0.2165"/>
    <PARAM id="release" value="0.05"/> <PARAM id="sound" value="18"/> <PARAM id="source" value="1"/>
    <PARAM id="space" value="0.461"/> <PARAM id="spaceSize" value="0.273"/>
    <PARAM id="sub" value="0.617"/> <PARAM id="tone" value="1236"/> <PARAM id="vibRate" value="1.733"/>
    <PARAM id="vibrato" value="0.643"/> <PARAM id="wash" value="43.5"/>
    <PARAM id="width" value="1.974"/> <PARAM id="zembrik" value="6.981"/>
</Zembrik2>)";

// The document goes through the same setStateInformation path a host uses, then each stored PARAM
// is checked against the live parameter, so a stored id that no longer names a parameter, or lands
// on another one, fails under its own name.
TEST(EarlierSavedState, EveryStoredValueComesBackToItsParameter)
{
    // parseXML returns null on malformed text, and the assertion stops the test before it is
    // dereferenced.
    const auto stored = juce::parseXML(earlierSavedState);
    ASSERT_NE(stored, nullptr);
    Zembrik2Processor processor;
    // blockOf wraps the XML with copyXmlToBinary, which is the binary form setStateInformation
    // reads back, so the restore sees it exactly as a saved blob.
    test::restore(processor, test::blockOf(*stored));

    std::set<juce::String> restoredIds;
    // Only PARAM children are walked here; the root's own attributes are checked after the loop.
    for (const auto* element : stored->getChildWithTagNameIterator("PARAM")) {
        const juce::String id = element->getStringAttribute("id");
        // SCOPED_TRACE adds the id to every failure in this pass, since the checks would otherwise
        // look the same for each parameter.
        SCOPED_TRACE(id.toStdString());
        auto* parameter = processor.parameters.getParameter(id);
        // A null here means the stored id matches no parameter, so its value would be dropped on
        // load without any error.
        ASSERT_NE(parameter, nullptr);
        // The attribute is parsed as a double and narrowed to float to compare with the float the
        // parameter holds.
        const float value = static_cast<float>(element->getDoubleAttribute("value"));
        // convertFrom0to1 turns the normalised default into the plain range, so it can be compared
        // with the stored plain value.
        EXPECT_NE(value, parameter->convertFrom0to1(parameter->getDefaultValue())); // the fixture tells each id apart
        // The tolerance is relative: for tone at 1236 it is about 0.0124, and for release at 0.05
        // about 1.05e-5, so float rounding passes at either scale while a wrong value does not.
        EXPECT_NEAR(test::plainValue(processor, id), value, 1e-5f * (1.0f + std::abs(value)));
        restoredIds.insert(id);
    }
    // The set holds distinct ids, so its size equals the parameter count only if the document
    // names every parameter; a missing parameter or a repeated id makes the sizes differ.
    EXPECT_EQ(restoredIds.size(), static_cast<size_t>(processor.getParameters().size()));
    // progression and sound are root attributes rather than PARAM entries, so they are read from
    // the processor's atomics directly.
    EXPECT_EQ(processor.link.selectedProgression.load(), 4);
    EXPECT_EQ(processor.soundLoad.appliedSound.load(), 18);
    // The test expects keys() in oscillator order, so index 0 carries the osc1Wave value and index
    // 1 the osc2Wave value.
    EXPECT_EQ(processor.oscTables.keys()[0], "factory:AH OO");
    EXPECT_EQ(processor.oscTables.keys()[1], "factory:SOFT");
}

} // namespace
