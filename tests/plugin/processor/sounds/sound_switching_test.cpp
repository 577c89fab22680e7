// Switching things while a chord sounds, through the whole processor: an oscillator on or off,
// the unison, the warp, the chorus and the delay coming in, a new factory sound. None of them
// clicks more than a plain parameter move on the same sound does, measured by the second
// difference and above 12 kHz; before the switch the sound is exactly what it
// was, and after it the new sound stands at its own level.
#include "plugin/processor/processor_fixture.h"

#include "support/click_detector.h"
#include "processor/sounds/FactorySoundApply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

// Its own namespace: the plug-in tests are compiled several files to a unit.
namespace sound_switching_test {

using namespace zembrik2;
using zembrik2::test::setPlain;

constexpr int kBlock = 512;
constexpr double kEventSeconds = 1.5;
constexpr double kSeconds = 3.0;

using Step = std::function<void(Zembrik2Processor&)>;

// Factory sounds by their index in the catalogue.
constexpr int kWarmPad = 6, kSoftOrgan = 12, kCrystalBell = 13, kAirChoir = 14, kDarkChoir = 15, kPureSine = 17,
              kVocalPad = 18;

struct Rendering {
    std::vector<float> left, right;
};

// A chord on pad 0 of `sound`, without reverb so that each sound stands alone; `before` is set
// up before the chord, `event` happens at kEventSeconds.
Rendering render(int sound, const Step& before, const Step& event, double rate = 44100.0, double seconds = kSeconds)
{
    Zembrik2Processor processor;
    zembrik2::test::prepare(processor, rate, kBlock);
    loadFactorySound(processor, sound);
    setPlain(processor, "space", 0.0f);
    if (before)
        before(processor);
    processor.link.padRequest = 0;
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    Rendering out;
    const int eventBlock = static_cast<int>(kEventSeconds * rate / kBlock);
    const int blocks = static_cast<int>(seconds * rate / kBlock);
    for (int b = 0; b < blocks; ++b) {
        if (b == eventBlock && event)
            event(processor);
        processor.processBlock(buffer, midi);
        out.left.insert(out.left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + kBlock);
        out.right.insert(out.right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + kBlock);
    }
    return out;
}

size_t eventSample(double rate)
{
    return static_cast<size_t>(kEventSeconds * rate / kBlock) * kBlock;
}

struct Clicks {
    double secondDifferenceDb; // largest spike of the second difference above its local level
    double highSpikeDb;        // largest spike above 12 kHz above its local level (at least -80 dBFS)
};

// The clicks of a rendering from `from` for `seconds`.
Clicks clicksIn(const Rendering& r, size_t from, double seconds, double rate)
{
    const size_t to = from + static_cast<size_t>(seconds * rate);
    const auto span = static_cast<size_t>(0.02 * rate), gap = static_cast<size_t>(0.002 * rate);
    Clicks clicks{-400.0, -400.0};
    for (const std::vector<float>* channel : {&r.left, &r.right}) {
        clicks.secondDifferenceDb = std::max(
            clicks.secondDifferenceDb, zembrik::test::spikeDb(zembrik::test::secondDifference(*channel), from, to, span, gap));
        clicks.highSpikeDb = std::max(
            clicks.highSpikeDb,
            zembrik::test::spikeDb(zembrik::test::highPassed(*channel, 12000.0, rate), from, to, span, gap, 1e-4));
    }
    return clicks;
}

double rmsDb(const std::vector<float>& x, size_t from, size_t to)
{
    double energy = 0.0;
    for (size_t i = from; i < to; ++i)
        energy += static_cast<double>(x[i]) * x[i];
    return 10.0 * std::log10(energy / static_cast<double>(to - from));
}

struct SwitchEvent {
    std::string name;
    int sound;
    Step before;
    Step event;
    int newSound = -1;         // a sound change: the sound it goes to
    double watchSeconds = 0.1; // how long after the event a click may come
    bool sustains = true;      // the sound after the event holds its level (a bell decays)
    double rate = 44100.0;
};

Step plain(const char* id, float value)
{
    return [id, value](Zembrik2Processor& p) { setPlain(p, id, value); };
}

Step both(Step first, Step second)
{
    return [first, second](Zembrik2Processor& p) {
        first(p);
        second(p);
    };
}

Step loadSound(int sound)
{
    return [sound](Zembrik2Processor& p) {
        loadFactorySound(p, sound);
        setPlain(p, "space", 0.0f);
    };
}

const std::vector<SwitchEvent>& switchEvents()
{
    static const std::vector<SwitchEvent> events = {
        // Over the pure sine a click stands out plainly.
        {"an oscillator switched on", kPureSine, nullptr, plain("osc1On", 1.0f)},
        {"an oscillator switched off", kPureSine, plain("osc1On", 1.0f), plain("osc1On", 0.0f)},
        {"unison 16 to 1", kPureSine, both(plain("osc1On", 1.0f), plain("osc1Unison", 16.0f)),
         plain("osc1Unison", 1.0f)},
        {"warp off to squeeze", kPureSine, both(plain("osc1On", 1.0f), plain("osc1WarpAmt", 0.8f)),
         plain("osc1Warp", 5.0f)},
        {"warp off to sync", kPureSine, both(plain("osc1On", 1.0f), plain("osc1WarpAmt", 0.5f)),
         plain("osc1Warp", 2.0f)},
        {"chorus 0 to 0.5", kWarmPad, plain("chorus", 0.0f), plain("chorus", 0.5f)},
        {"delay 0 to 0.5, its first echo", kWarmPad, plain("delayMix", 0.0f), plain("delayMix", 0.5f), -1, 0.4},
        {"delay on at 96 kHz, warm pad", kWarmPad, plain("delayMix", 0.0f), plain("delayMix", 0.5f), -1, 0.4, true,
         96000.0},
        {"delay on at 96 kHz, air choir", kAirChoir, plain("delayMix", 0.0f), plain("delayMix", 0.5f), -1, 0.4, true,
         96000.0},
        {"delay on at 96 kHz, dark choir", kDarkChoir, plain("delayMix", 0.0f), plain("delayMix", 0.5f), -1, 0.4, true,
         96000.0},
        {"sound soft organ to crystal bell", kSoftOrgan, nullptr, loadSound(kCrystalBell), kCrystalBell, 0.1, false},
        {"sound pure sine to vocal pad", kPureSine, nullptr, loadSound(kVocalPad), kVocalPad},
    };
    return events;
}

class SoundSwitching : public ::testing::TestWithParam<size_t> {};

TEST_P(SoundSwitching, ClicksNoMoreThanAPlainMoveAndKeepsTheSoundBeforeAndAfter)
{
    const SwitchEvent& e = switchEvents()[GetParam()];
    const double rate = e.rate;
    const size_t at = eventSample(rate);
    const Rendering switched = render(e.sound, e.before, e.event, rate);

    // The plain move: the stereo width, smoothed, on the sound before the event and on the
    // sound after it (set from the start), over a second: what the sounds themselves reach.
    const Step widthMove = plain("width", 0.5f);
    const Step after = e.newSound >= 0 ? loadSound(e.newSound) : both(e.before ? e.before : Step([](auto&) {}), e.event);
    const int soundAfter = e.newSound >= 0 ? e.newSound : e.sound;
    const Clicks moveBefore = clicksIn(render(e.sound, e.before, widthMove, rate), at, 1.0, rate);
    const Clicks moveAfter = clicksIn(render(soundAfter, after, widthMove, rate), at, 1.0, rate);
    const Clicks plainMove{std::max(moveBefore.secondDifferenceDb, moveAfter.secondDifferenceDb),
                           std::max(moveBefore.highSpikeDb, moveAfter.highSpikeDb)};
    const Clicks clicks = clicksIn(switched, at, e.watchSeconds, rate);
    EXPECT_LT(clicks.secondDifferenceDb, plainMove.secondDifferenceDb + 3.0) << e.name;
    EXPECT_LT(clicks.highSpikeDb, plainMove.highSpikeDb + 3.0) << e.name;

    // Before: the sound as it was. After: the new setting's sound at the level it has when set
    // from the start (the phases of its oscillators aside).
    const Rendering unswitched = render(e.sound, e.before, nullptr, rate);
    EXPECT_TRUE(std::equal(unswitched.left.begin(), unswitched.left.begin() + static_cast<std::ptrdiff_t>(at),
                           switched.left.begin()))
        << e.name;
    if (e.sustains) {
        const Rendering fromTheStart = render(soundAfter, after, nullptr, rate);
        const size_t from = at + static_cast<size_t>(0.5 * rate), to = switched.left.size();
        EXPECT_NEAR(rmsDb(switched.left, from, to), rmsDb(fromTheStart.left, from, to), 1.0) << e.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Events, SoundSwitching, ::testing::Range(size_t{0}, switchEvents().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                             std::string name = switchEvents()[param.param].name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace sound_switching_test
