// The pitch-bend probe on the sine test instrument, and the bend-range parameter search.
#include "processor/rack/PitchProbe.h"
#include "plugin/processor/rack/rack_test_plugins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace zembrik2;
using racktest::SineMode;

// Expected after the verdict in the cases with ranges 2 and 3, and absent at 12 and 48; its two
// leading spaces keep it apart from the verdict text.
const juce::String smallRangeHint = "  (set the plugin's pitch bend to 48 for the full glides)";
// Expected both for the silenced sine and for the gain effect, which are told apart only by their
// glide codes, 4 and 5.
const juce::String noSound = "pick a sound in the plugin: glides start when you close its window";

// One probe scenario: mode, range and silent set up the sine, and the remaining fields are what
// the probe must leave in the message and the slot; name becomes the instantiated test's suffix.
struct ProbeCase {
    const char* name;
    SineMode mode;
    int range;
    bool silent;
    juce::String message;
    int glide;
    bool bends;
    bool perNote;
    float slotRange;
    size_t instances;
};

class ProbeOnSine : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeOnSine, JudgesHowThePluginBends)
{
    const ProbeCase& c = GetParam();
    InstrumentSlot slot;
    juce::String error;
    slot.load(error, racktest::sineRef(), 48000.0, 512);
    ASSERT_TRUE(error.isEmpty()) << error;
    // A fresh load holds a single instance, so configuring instances.front() sets up the only one
    // before the probe runs.
    racktest::configureSine(*slot.instances.front(), c.mode, c.range, c.silent);

    juce::String message;
    probePitchBend(slot, message);
    EXPECT_EQ(message, c.message);
    // The glide codes in this table are 1 for ranges 12 and 48, 2 for ranges 2 and 3, 3 when the
    // sine ignores bends and 4 when it is silent.
    EXPECT_EQ(slot.glide, c.glide);
    EXPECT_EQ(slot.bends, c.bends);
    EXPECT_EQ(slot.perNote, c.perNote);
    EXPECT_EQ(slot.range, c.slotRange);
    EXPECT_EQ(slot.instances.size(), c.instances);
    // Every case, whatever the verdict, leaves the slot flagged for setup.
    EXPECT_TRUE(slot.needsSetup);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeOnSine,
    ::testing::Values(
        ProbeCase{"PerChannel48", SineMode::perChannel, 48, false, "PER NOTE   BEND 48", 1, true, true, 48.0f, 1},
        ProbeCase{"Global48", SineMode::global, 48, false, "MULTI   BEND 48", 1, true, false, 48.0f, 8},
        ProbeCase{"PerChannel12", SineMode::perChannel, 12, false, "PER NOTE   BEND 12", 1, true, true, 12.0f, 1},
        // At a range of 2 the bent note of the two-note test lands on the unbent one, so the
        // test cannot show per-channel bends: multi mode is the safe choice.
        ProbeCase{"PerChannel2", SineMode::perChannel, 2, false, "MULTI   BEND 2" + smallRangeHint, 2, true, false, 2.0f, 8},
        ProbeCase{"Global2", SineMode::global, 2, false, "MULTI   BEND 2" + smallRangeHint, 2, true, false, 2.0f, 8},
        // From a range of 3 it lands half a semitone away, and the two kinds tell apart.
        ProbeCase{"PerChannel3", SineMode::perChannel, 3, false, "PER NOTE   BEND 3" + smallRangeHint, 2, true, true, 3.0f, 1},
        ProbeCase{"Global3", SineMode::global, 3, false, "MULTI   BEND 3" + smallRangeHint, 2, true, false, 3.0f, 8},
        ProbeCase{"NoBend", SineMode::none, 48, false, "this plugin does not follow pitch bend", 3, false, true, 48.0f, 1},
        ProbeCase{"Silent", SineMode::perChannel, 48, true, noSound, 4, false, true, 48.0f, 1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Probe, AnEffectWithoutMidiIsSilentAndSaysSo)
{
    InstrumentSlot slot;
    juce::String error;
    slot.load(error, racktest::gainRef(), 48000.0, 512);
    ASSERT_TRUE(error.isEmpty()) << error;
    juce::String message;
    probePitchBend(slot, message);
    EXPECT_EQ(message, noSound);
    // Glide 5 separates this case from the silent instrument, which gives the same message with
    // glide 4.
    EXPECT_EQ(slot.glide, 5);
    EXPECT_FALSE(slot.bends);
    EXPECT_EQ(slot.probeSeconds, 2.0) << "the retry's length stays until the next probe";
}

TEST(Probe, AnEmptySlotChangesNothing)
{
    InstrumentSlot slot;
    // A marker value: the probe of an empty slot must leave it as it is.
    slot.glide = 2;
    juce::String message = "an earlier report";
    probePitchBend(slot, message);
    EXPECT_EQ(message, "");
    EXPECT_EQ(slot.glide, 2);
    // bends stays at what a never-loaded slot holds, true, unlike a fresh load, which clears it.
    EXPECT_TRUE(slot.bends);
}

TEST(Probe, ABlockLongerThanTheTestStillPlaysIt)
{
    InstrumentSlot slot;
    juce::String error;
    slot.load(error, racktest::sineRef(), 48000.0, 512);
    ASSERT_TRUE(error.isEmpty()) << error;
    racktest::configureSine(*slot.instances.front(), SineMode::perChannel, 48);
    // 65536 samples per block is more than the probe's test plays, so this checks it still renders
    // the test inside one oversized block and reaches the same per-note verdict.
    slot.prepare(48000.0, 65536);
    juce::String message;
    probePitchBend(slot, message);
    EXPECT_EQ(message, "PER NOTE   BEND 48");
    EXPECT_EQ(slot.glide, 1);
}

TEST(Probe, NoBlockSeesANonBendingVerdictWithBendsStillOn)
{
    InstrumentSlot slot;
    juce::String error;
    slot.load(error, racktest::sineRef(), 48000.0, 512);
    ASSERT_TRUE(error.isEmpty()) << error;
    // bends is on before the probe, so the probe must clear it in the same locked step that sets
    // glide 3.
    slot.setBendMode(true, 48.0f); // bending from an earlier probe
    racktest::configureSine(*slot.instances.front(), SineMode::none, 48);

    // Stands in for the audio thread: one try per "block", looking at what it would use.
    std::atomic<bool> done{false};
    std::atomic<int> inconsistent{0};
    std::thread audio([&] {
        while (!done) {
            // try_lock, like an audio thread that must not wait: a sample is taken only while the
            // probe does not hold the lock, so each one sees glide and bends as published
            // together.
            if (slot.lock.try_lock()) {
                // Glide 3 with bends still on would mean the non-bending verdict became visible
                // before bends was cleared.
                if (slot.glide == 3 && slot.bends)
                    ++inconsistent;
                slot.lock.unlock();
            }
            std::this_thread::yield();
        }
    });
    juce::String message;
    probePitchBend(slot, message);
    done = true;
    audio.join();
    EXPECT_EQ(slot.glide, 3);
    EXPECT_FALSE(slot.bends);
    EXPECT_EQ(inconsistent.load(), 0);
}

TEST(ProbeSpectrum, PlacesASineAtItsPitchAndIsEmptyForSilence)
{
    InstrumentSlot slot;
    juce::String error;
    slot.load(error, racktest::sineRef(), 48000.0, 512);
    ASSERT_TRUE(error.isEmpty()) << error;
    auto& sine = *slot.instances.front();

    std::vector<float> spectrum;
    renderProbeSpectrum(slot, spectrum, sine, {{1, 69, 8192}});
    ASSERT_FALSE(spectrum.empty());
    // Bins every 10 cents from 30 Hz; 440 Hz lies 4650 cents above.
    const auto peak = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
    // 1200 * log2(440 / 30) is about 4650 cents, so at 10 cents a bin the peak lands near index
    // 465.
    EXPECT_NEAR(static_cast<double>(peak), 465.0, 1.0);
    EXPECT_NEAR(spectrum[static_cast<size_t>(peak)], 60.0f, 1.0f) << "the peak sits 60 dB above the floor";
    // The first bin, 30 Hz, holds nothing of a 440 Hz sine and reads as the 0 dB floor.
    EXPECT_EQ(spectrum.front(), 0.0f);
    // The last bin must be the highest one not above 0.45 * 48000 = 21600 Hz: 1200 * log2(21600 /
    // 30) is about 11390 cents, giving index 1139 and 1140 bins.
    const double highest = 30.0 * std::pow(2.0, (spectrum.size() - 1) * 10.0 / 1200.0);
    EXPECT_LE(highest, 0.45 * 48000.0);
    EXPECT_GT(highest * std::pow(2.0, 10.0 / 1200.0), 0.45 * 48000.0);

    // Silencing the sine makes the same render produce an empty spectrum rather than a flat one.
    racktest::configureSine(sine, SineMode::perChannel, 48, true);
    renderProbeSpectrum(slot, spectrum, sine, {{1, 69, 8192}});
    EXPECT_TRUE(spectrum.empty());
}

// Parameters as plug-ins present them: a name and a value shown as text.
juce::AudioParameterFloat rangeParameter(const juce::String& name, float low, float high, float value)
{
    return juce::AudioParameterFloat({name, 1}, name, {low, high, 1.0f}, value);
}

TEST(FindPitchBendRange, MovesRecognisedParametersTowards48)
{
    // Each row gives a parameter's name, range and starting value, then what findPitchBendRange
    // must leave: a bend range goes to 48, a Down to its low end of -48, an Up to 48 or its top if
    // lower; other words between Bend and Up, a bare Bend, or no bend at all leave the value
    // alone.
    const struct {
        const char* name;
        float low, high, value;
        float expected;
    } cases[] = {
        {"Pitch Bend Range", -48.0f, 96.0f, 2.0f, 48.0f},
        {"Bend Down", -48.0f, 24.0f, 0.0f, -48.0f},
        {"Bend Up", 0.0f, 24.0f, 2.0f, 24.0f},     // the nearest it offers
        {"PB Bend U", 0.0f, 12.0f, 12.0f, 12.0f},  // already as far as it goes
        {"Bend Wheel Up", 0.0f, 48.0f, 2.0f, 2.0f},
        {"Bend Amount Up", 0.0f, 48.0f, 2.0f, 2.0f},
        {"Pitch Bend Chan Up", 0.0f, 48.0f, 2.0f, 2.0f},
        {"Bend", 0.0f, 48.0f, 2.0f, 2.0f},          // neither up nor down
        {"Fine Up", 0.0f, 48.0f, 2.0f, 2.0f},       // no "bend"
    };
    for (const auto& c : cases) {
        auto parameter = rangeParameter(c.name, c.low, c.high, c.value);
        juce::AudioProcessorParameter* list[] = {&parameter};
        findPitchBendRange(list, 1);
        EXPECT_FLOAT_EQ(parameter.get(), c.expected) << c.name;
    }
}

TEST(FindPitchBendRange, ARangeWithoutNumbersGoesToItsTop)
{
    // None of the option labels holds a number, so the search moves to the last option, index 2.
    juce::AudioParameterChoice choice({"range", 1}, "Bend Range", {"Off", "Small", "Large"}, 0);
    juce::AudioProcessorParameter* list[] = {&choice};
    findPitchBendRange(list, 1);
    EXPECT_EQ(choice.getIndex(), 2);
}

} // namespace
