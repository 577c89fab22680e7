// Factory sounds brought into the instrument: oscillator settings and tables when a sound is
// applied, and also the main values when it is loaded.
#include "processor/sounds/FactorySoundApply.h"
#include "processor/Zembrik2Processor.h"
#include "wavetables/Wavetable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using zembrik2::applySoundOscillators;
using zembrik2::loadFactorySound;
using zembrik2::setOscParam;
using zembrik2::Zembrik2Processor;

// Catalogue indices of the sounds used below. The wrapping test shows the catalogue has 24 sounds,
// since 24 wraps to 0.
constexpr int zembrikSaw = 0, softOrgan = 12, vocalPad = 18, glassKeys = 19, hollowLead = 22, voxSaw = 23;

// Parameter values come back through their normalised form, so they match to a few ulps.
::testing::AssertionResult closeTo(float actual, float expected)
{
    // The tolerance is relative with a floor of 1: for 20000 it is 0.2, and for 0.35 it is 1e-5.
    if (std::abs(actual - expected) <= 1e-5f * std::max(1.0f, std::abs(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}
// Wrapping in EXPECT_TRUE prints the failure message that closeTo builds.
#define EXPECT_CLOSE(actual, expected) EXPECT_TRUE(closeTo((actual), (expected)))
#define ASSERT_CLOSE(actual, expected) ASSERT_TRUE(closeTo((actual), (expected)))

float value(Zembrik2Processor& p, const juce::String& id)
{
    const auto* raw = p.parameters.getRawParameterValue(id);
    // A parameter id that does not exist gives an out-of-range value, so the comparison fails
    // instead of dereferencing null.
    return raw != nullptr ? raw->load() : -12345.0f;
}

float osc(Zembrik2Processor& p, int oscillator, const char* suffix)
{
    // Builds 1-based ids: oscillator 0 with "Fine" reads "osc1Fine".
    return value(p, "osc" + juce::String(oscillator + 1) + suffix);
}

juce::String tableName(Zembrik2Processor& p, int oscillator)
{
    return p.oscTables.table(oscillator)->name;
}

TEST(FactorySoundApply, LoadingWrapsTheIndexIntoTheCatalogue)
{
    struct Case {
        int index;
        int expected;
    };
    Zembrik2Processor p;
    // The index wraps modulo 24 into 0..23: -1 gives 23, 24 gives 0, 49 gives 49 - 48 = 1, and -25
    // gives -25 + 48 = 23.
    for (const Case c : {Case{-1, voxSaw}, Case{24, zembrikSaw}, Case{49, 1}, Case{-25, voxSaw}, Case{hollowLead, hollowLead}}) {
        loadFactorySound(p, c.index);
        EXPECT_EQ(static_cast<int>(value(p, "sound")), c.expected) << c.index;
        // The names are C strings, so they are compared by content.
        EXPECT_STREQ(p.currentSound().name, zembrik2::buildFactorySounds()[static_cast<size_t>(c.expected)].name);
    }
}

TEST(FactorySoundApply, ApplyingASoundAgainChangesNothingButLoadingItResetsEdits)
{
    Zembrik2Processor p;
    loadFactorySound(p, vocalPad);
    setOscParam(p.parameters, 0, "Fine", 20.0f);
    setOscParam(p.parameters, 1, "Level", 0.1f);
    ASSERT_CLOSE(osc(p, 0, "Fine"), 20.0f);

    // Applying the oscillators of the sound that is already loaded keeps the user's edits.
    applySoundOscillators(p.parameters, p.engine, p.oscTables, p.soundLoad, vocalPad);
    EXPECT_CLOSE(osc(p, 0, "Fine"), 20.0f);
    EXPECT_CLOSE(osc(p, 1, "Level"), 0.1f);

    // A full load writes the sound's values again: Fine goes back to 0 and Level to 0.5.
    loadFactorySound(p, vocalPad);
    EXPECT_CLOSE(osc(p, 0, "Fine"), 0.0f);
    EXPECT_CLOSE(osc(p, 1, "Level"), 0.5f);
}

TEST(FactorySoundApply, OscillatorsAfterGlassKeysThenHollowLead)
{
    Zembrik2Processor p;
    // Nonzero values are set first, so each value checked after the load must have been written by
    // the load, not left over.
    for (int o = 0; o < 2; ++o)
        for (const char* suffix : {"Fine", "Pan", "Phase", "Morph", "MorphAmt", "Route", "Random", "Blend", "Stereo"})
            setOscParam(p.parameters, o, suffix, 0.3f);
    loadFactorySound(p, glassKeys);
    EXPECT_EQ(p.oscTables.keys()[0], "factory:GLASS");
    EXPECT_EQ(p.oscTables.keys()[1], "factory:BELL");
    EXPECT_CLOSE(osc(p, 1, "On"), 1.0f);
    EXPECT_CLOSE(osc(p, 1, "Semi"), 12.0f);
    EXPECT_CLOSE(osc(p, 1, "Level"), 0.35f);

    // Oscillator 3 is switched on with an edited level, to show what a sound that leaves it out
    // does to it.
    setOscParam(p.parameters, 2, "On", 1.0f);
    setOscParam(p.parameters, 2, "Level", 0.3f);
    loadFactorySound(p, hollowLead);

    EXPECT_CLOSE(osc(p, 0, "On"), 1.0f);
    EXPECT_EQ(p.oscTables.keys()[0], "factory:HOLLOW");
    EXPECT_EQ(tableName(p, 0), "HOLLOW");
    EXPECT_CLOSE(osc(p, 0, "Frame"), 0.6f);
    EXPECT_CLOSE(osc(p, 0, "Level"), 0.85f);
    EXPECT_CLOSE(osc(p, 0, "Unison"), 3.0f);
    EXPECT_CLOSE(osc(p, 0, "Detune"), 0.08f);
    EXPECT_CLOSE(osc(p, 0, "Speed"), 0.3f);
    // Values HOLLOW LEAD sets on oscillator 1 that differ from the 0.3 set earlier.
    const std::pair<const char*, float> fixed[] = {{"Fine", 0.0f},  {"Pan", 0.0f},   {"Blend", 0.7f},
                                                   {"Stereo", 0.6f}, {"Phase", 0.0f}, {"Random", 1.0f},
                                                   {"Morph", 0.0f}, {"MorphAmt", 0.0f}, {"Route", 0.0f}};
    for (const auto& [suffix, expected] : fixed)
        EXPECT_CLOSE(osc(p, 0, suffix), expected) << suffix;

    // Oscillator 2 is switched off but keeps what GLASS KEYS gave it; oscillator 3 likewise.
    EXPECT_CLOSE(osc(p, 1, "On"), 0.0f);
    EXPECT_CLOSE(osc(p, 1, "Semi"), 12.0f);
    EXPECT_CLOSE(osc(p, 1, "Level"), 0.35f);
    EXPECT_EQ(p.oscTables.keys()[1], "factory:BELL");
    EXPECT_CLOSE(osc(p, 2, "On"), 0.0f);
    EXPECT_CLOSE(osc(p, 2, "Level"), 0.3f);
}

TEST(FactorySoundApply, ASawSoundSwitchesEveryWavetableOscillatorOff)
{
    Zembrik2Processor p;
    loadFactorySound(p, vocalPad);
    ASSERT_CLOSE(osc(p, 1, "On"), 1.0f);
    // The saw sound turns off all three wavetable oscillators, including the two VOCAL PAD had
    // switched on.
    loadFactorySound(p, zembrikSaw);
    for (int o = 0; o < 3; ++o)
        EXPECT_CLOSE(osc(p, o, "On"), 0.0f) << o;
    EXPECT_EQ(p.currentSound().voiceMode, 0);
    EXPECT_EQ(p.currentSound().sawCount, 9);
}

TEST(FactorySoundApply, MainValuesAreSetWithinTheirRanges)
{
    Zembrik2Processor p;
    // A name is set first so that clearing it on load is visible.
    p.soundLoad.presetName = "My Preset";
    loadFactorySound(p, softOrgan);
    EXPECT_TRUE(p.soundLoad.presetName.isEmpty());
    EXPECT_CLOSE(value(p, "chorus"), 0.4f);
    EXPECT_CLOSE(value(p, "chorusDepth"), 0.3f);
    EXPECT_CLOSE(value(p, "chorusRate"), 5.0f);  // the sound asks for 5.5, above the range
    EXPECT_CLOSE(value(p, "release"), 0.15f);
    // Main values are checked against the ones the sound gives. Chorus rate is the one value
    // clamped to its range.
    EXPECT_CLOSE(value(p, "tone"), 20000.0f);
    EXPECT_CLOSE(value(p, "detune"), 4.0f);
}

TEST(FactorySoundApply, LoadingASoundMakesTheEngineTheSourceAgain)
{
    Zembrik2Processor p;
    // Layer 0 is switched on to show whether a load touches the rack's layers.
    p.rack.layerOn[0] = true;
    loadFactorySound(p, hollowLead);
    EXPECT_TRUE(p.rack.layerOn[0]);  // the engine already was the source: layers untouched

    auto* source = p.parameters.getParameter("source");
    // Moves the source parameter to its value 1 through its normalised form, as a host would.
    source->setValueNotifyingHost(source->convertTo0to1(1.0f));
    ASSERT_GT(value(p, "source"), 0.5f);
    // Loading from a non-engine source sets the source back to 0 and switches rack layer 0 off.
    loadFactorySound(p, vocalPad);
    EXPECT_CLOSE(value(p, "source"), 0.0f);
    EXPECT_FALSE(p.rack.layerOn[0]);
}

} // namespace
