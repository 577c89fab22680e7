// The engine's settings block and the built-in effects' settings as the processor fills them.
#include "processor/parameters/CachedParameters.h"
#include "processor/audio/EffectSettings.h"
#include "processor/audio/EngineSettings.h"
#include "plugin/processor/processor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace zembrik2;
using zembrik2::test::setPlain;

// Reads a T from a raw byte offset of EngineParams through memcpy, so the tests check the layout
// the engine receives rather than field names, and reads at any offset stay defined.
template <typename T>
T at(const EngineParams& p, size_t offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&p) + offset, sizeof value);
    return value;
}

struct Setting {
    const char* id;
    float value;
};

// One check: apply the settings, then read the value at offset as the type letter says; expected
// is held as a double so one field serves all four types.
struct OffsetCase {
    std::vector<Setting> settings;
    size_t offset;
    char type; // 'f' float, 'i' int, 'd' double, 'b' flag byte
    double expected;
};

TEST(EngineSettings, EachFieldAtItsOffset)
{
    // Some fields are derived, not copied: glide 1 with zembrik 0 gives 2.5 at 16, glide 3 with
    // zembrik 0.5 gives 3.0, and zembrik 4 gives 4.0. With arpSync on, arpRate 0, 4 and 9 give 1,
    // 1/6 and 1/32, while sync off gives 1.0 whatever the rate. nvDepth 50 arrives as 0.5, nvEnd
    // 7.95 as 8.0, and nlRate 0, 3 and 6 give 2, 1/3 and 1/8. Oscillator records lie 76 bytes
    // apart, the oscillator size the layout test expects.
    const std::vector<OffsetCase> cases{
        {{{"glide", 1.5f}}, 0, 'f', 1.5},
        {{{"glideCurve", 0.25f}}, 4, 'f', 0.25},
        {{{"glideCascade", 0.75f}}, 8, 'f', 0.75},
        {{{"detune", 40}}, 12, 'f', 40},
        {{{"zembrik", 0.0f}, {"glide", 1.0f}}, 16, 'f', 2.5},
        {{{"zembrik", 0.5f}, {"glide", 3.0f}}, 16, 'f', 3.0},
        {{{"zembrik", 4.0f}, {"glide", 1.0f}}, 16, 'f', 4.0},
        {{}, 20, 'f', 0.0},
        {{}, 24, 'f', 1.0},
        {{}, 28, 'f', 2.0},
        {{{"move", 3}}, 32, 'i', 3},
        {{{"wash", 30}}, 36, 'f', 30},
        {{{"arpOn", 1}}, 40, 'b', 1},
        {{{"arpPattern", 4}}, 44, 'i', 4},
        {{{"arpSync", 1}, {"arpRate", 0}}, 48, 'd', 1.0},
        {{{"arpSync", 1}, {"arpRate", 4}}, 48, 'd', 1.0 / 6},
        {{{"arpSync", 1}, {"arpRate", 9}}, 48, 'd', 1.0 / 32},
        {{{"arpSync", 0}, {"arpRate", 9}}, 48, 'd', 1.0},
        {{{"arpGate", 0.3f}}, 56, 'f', 0.3},
        {{{"attack", 0.5f}}, 88, 'f', 0.5},
        {{{"release", 2.0f}}, 92, 'f', 2.0},
        {{{"sub", 0.4f}}, 112, 'f', 0.4},
        {{}, 120, 'i', 0},
        {{{"vibRate", 7}}, 124, 'f', 7},
        {{{"vibrato", 0.5f}}, 128, 'f', 0.5},
        {{}, 132, 'f', 0.0},
        {{{"tone", 3000}}, 136, 'f', 3000},
        {{{"width", 1.5f}}, 152, 'f', 1.5},
        // Sound 10 ("ELECTRIC PIANO"): its engine values in their places.
        {{{"sound", 10}}, 156, 'i', 1},
        {{{"sound", 10}}, 104, 'i', 9},
        {{{"sound", 10}}, 96, 'f', 4.0},
        {{{"sound", 10}}, 160, 'f', 1.0},
        {{{"sound", 10}}, 168, 'f', 0.35},
        {{{"sound", 10}}, 184, 'f', 0.035},
        {{{"sound", 10}}, 200, 'i', 3},
        {{{"sound", 15}}, 204, 'f', 0.8},
        {{{"sound", 15}}, 208, 'f', 0.78},
        {{{"sound", 5}}, 116, 'f', 0.08},
        {{{"sound", 7}}, 144, 'f', 0.5},
        {{{"sound", 7}}, 148, 'f', 0.25},
        {{{"sound", 7}}, 140, 'f', 0.2},
        // Oscillators 1, 2, 3 at 216, 292, 368.
        {{{"osc1On", 1}}, 216, 'b', 1},
        {{{"osc2Frame", 0.25f}}, 292 + 4, 'f', 0.25},
        {{{"osc3Level", 0.5f}}, 368 + 8, 'f', 0.5},
        {{{"osc1Pan", -0.5f}}, 216 + 12, 'f', -0.5},
        {{{"osc2Semi", -12}}, 292 + 16, 'f', -12},
        {{{"osc3Fine", 25}}, 368 + 20, 'f', 25},
        {{{"osc1Unison", 7}}, 216 + 24, 'i', 7},
        {{{"osc1Detune", 0.6f}}, 216 + 28, 'f', 0.6},
        {{{"osc1Blend", 0.1f}}, 216 + 32, 'f', 0.1},
        {{{"osc1Stereo", 0.9f}}, 216 + 36, 'f', 0.9},
        {{{"osc1Phase", 0.25f}}, 216 + 40, 'f', 0.25},
        {{{"osc1Random", 0.0f}}, 216 + 44, 'f', 0.0},
        {{{"osc1Warp", 5}}, 216 + 48, 'i', 5},
        {{{"osc1WarpAmt", 0.4f}}, 216 + 52, 'f', 0.4},
        {{{"osc1Morph", 7}}, 216 + 56, 'i', 7},
        {{{"osc1MorphAmt", 0.2f}}, 216 + 60, 'f', 0.2},
        {{{"osc1Route", 1}}, 216 + 64, 'b', 1},
        {{{"osc1Motion", 0.3f}}, 216 + 68, 'f', 0.3},
        {{{"osc3Speed", 2.0f}}, 368 + 72, 'f', 2.0},
        {{{"nvNote", 2}}, 452, 'i', 2},
        {{{"nvDepth", 50}}, 456, 'f', 0.5},
        {{{"nvRate", 3}}, 460, 'f', 3},
        {{{"nvStart", 1}}, 464, 'f', 1},
        {{{"nvEnd", 7.95f}}, 468, 'f', 8.0},
        {{{"nvEnd", 3.0f}}, 468, 'f', 3.0},
        {{{"nlNote", 1}}, 472, 'i', 1},
        {{{"nlDepth", 0.6f}}, 476, 'f', 0.6},
        {{{"nlRate", 0}}, 480, 'd', 2.0},
        {{{"nlRate", 3}}, 480, 'd', 1.0 / 3},
        {{{"nlRate", 6}}, 480, 'd', 1.0 / 8},
        {{{"nlStart", 2}}, 488, 'f', 2},
        {{{"nlEnd", 8.0f}}, 492, 'f', 8.0},
    };
    for (const OffsetCase& c : cases) {
        // A fresh processor for each case keeps one case's settings from leaking into the next.
        Zembrik2Processor processor;
        for (const Setting& s : c.settings)
            setPlain(processor, s.id, s.value);
        // engineSettings reads a cached snapshot of the parameters plus the current sound, which
        // is how the sound cases set fields that no parameter of theirs names.
        const EngineParams p = engineSettings(cacheParameters(processor.parameters), processor.currentSound());
        SCOPED_TRACE(testing::Message() << "offset " << c.offset);
        switch (c.type) {
        // The tolerance grows with the value: 1e-5 for 0, 0.03 for 3000.
        case 'f': EXPECT_NEAR(at<float>(p, c.offset), c.expected, 1e-5 * (1 + std::abs(c.expected))); break;
        case 'i': EXPECT_EQ(at<int32_t>(p, c.offset), static_cast<int32_t>(c.expected)); break;
        case 'd': EXPECT_DOUBLE_EQ(at<double>(p, c.offset), c.expected); break;
        // 'b' and any other letter read a single byte.
        default: EXPECT_EQ(at<uint8_t>(p, c.offset), static_cast<uint8_t>(c.expected)); break;
        }
    }
}

// Every parameter goes to the top of its range so that any stray value would show in the gaps.
// Bytes 41 to 43 follow the flag at 40, and in each oscillator record bytes 1 to 3 and 65 to 67
// follow the flags at 0 and 64.
TEST(EngineSettings, PaddingTravelsAsZero)
{
    Zembrik2Processor processor;
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(1.0f);
    const EngineParams p = engineSettings(cacheParameters(processor.parameters), processor.currentSound());
    for (const size_t offset : {41u, 42u, 43u, 60u, 61u, 62u, 63u, 213u, 214u, 215u, 445u, 446u, 447u})
        EXPECT_EQ(at<uint8_t>(p, offset), 0) << offset;
    for (const size_t osc : {216u, 292u, 368u})
        for (const size_t offset : {1u, 2u, 3u, 65u, 66u, 67u})
            EXPECT_EQ(at<uint8_t>(p, osc + offset), 0) << osc + offset;
}

TEST(EngineSettings, ValuesThatAreNotNumbersNeverReachTheEngine)
{
    Zembrik2Processor processor;
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
    // Confirms that NaN reached the raw parameter, so the finite checks below do not pass merely
    // because the NaN was never set.
    ASSERT_TRUE(std::isnan(processor.parameters.getRawParameterValue("glide")->load()));

    const EngineParams p = engineSettings(cacheParameters(processor.parameters), processor.currentSound());
    // Every four-byte word, ints and padding included, is read as a float, so a NaN bit pattern
    // anywhere in the record would fail.
    std::vector<float> floats(sizeof p / sizeof(float));
    std::memcpy(floats.data(), &p, sizeof p);
    for (size_t i = 0; i < floats.size(); ++i)
        EXPECT_TRUE(std::isfinite(floats[i])) << "offset " << i * 4;
    // A NaN parameter falls back to its default rather than being passed on.
    EXPECT_EQ(p.glide, 0.0f);   // the default
    EXPECT_EQ(p.detune, 24.0f); // the default
    EXPECT_EQ(p.move, 0);
}

// At 120 bpm a beat is 0.5 s, so choice 3 is a third of a beat and 7 is one beat. 20 bpm gives a 2
// s beat and 400 gives 0.2 s, so the tempo is held between 30 and 300 bpm; choices -4 and 12 act
// as 0 and 9.
TEST(EffectSettings, DelayTimesFollowTheBeatTableAndAHeldTempo)
{
    struct Case {
        int choice;
        double bpm;
        double seconds;
    };
    const std::vector<Case> cases{
        {3, 120, 1.0 / 3 * 0.5}, {0, 120, 1.0 / 8 * 0.5}, {7, 120, 0.5},      {9, 120, 1.0},
        {5, 60, 0.75},           {3, 20, 1.0 / 3 * 2},    {3, 400, 1.0 / 3 * 0.2}, {-4, 120, 1.0 / 8 * 0.5},
        {12, 120, 1.0},          {6, 90, 2.0 / 3 * 60 / 90},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(delaySeconds(c.choice, c.bpm), c.seconds, 1e-12) << c.choice << " at " << c.bpm;
}

// Size maps 0, 0.5 and 1 to 0.5, 1.25 and 2.0, a straight line, but decay goes 1.2, 3.7, 11.2,
// which is not. Pre-delay passes through, and the cut filters and damping are the same at every
// size.
TEST(EffectSettings, ReverbSizeDecayAndFixedFilters)
{
    struct Case {
        float size, preDelay;
        ReverbParams expected;
    };
    const std::vector<Case> cases{
        {0.0f, 0.02f, {0.5f, 1.2f, 0.02f, 140.0f, 11000.0f, 0.6f}},
        {1.0f, 0.25f, {2.0f, 11.2f, 0.25f, 140.0f, 11000.0f, 0.6f}},
        {0.5f, 0.0f, {1.25f, 3.7f, 0.0f, 140.0f, 11000.0f, 0.6f}},
    };
    for (const Case& c : cases) {
        const ReverbParams r = reverbSettings(c.size, c.preDelay);
        EXPECT_FLOAT_EQ(r.size, c.expected.size);
        EXPECT_FLOAT_EQ(r.decay, c.expected.decay);
        EXPECT_FLOAT_EQ(r.preDelay, c.expected.preDelay);
        EXPECT_FLOAT_EQ(r.lowCut, c.expected.lowCut);
        EXPECT_FLOAT_EQ(r.highCut, c.expected.highCut);
        EXPECT_FLOAT_EQ(r.damping, c.expected.damping);
    }
}

} // namespace
