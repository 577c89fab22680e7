// Switching things while a chord sounds, through the whole processor: an oscillator on or off,
// the unison, the warp, the chorus and the delay coming in, a new factory sound, the room size
// moved while the reverb rings, a built-in effect switched off or on, "source" moved. None of
// them clicks more than a plain parameter move on the same sound does, measured by the second
// difference and above 12 kHz; before the switch the sound is exactly what it was, and after
// it the new sound stands at its own level.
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

constexpr double kEventSeconds = 1.5;
constexpr double kEarlierSeconds = 1.0;
constexpr double kSeconds = 3.0;

using Step = std::function<void(Zembrik2Processor&)>;

// Factory sounds by their index in the catalogue.
constexpr int kAirPad = 5, kWarmPad = 6, kSoftOrgan = 12, kCrystalBell = 13, kAirChoir = 14, kDarkChoir = 15,
              kPureSine = 17, kVocalPad = 18;

struct Rendering {
    std::vector<float> left, right;
};

// How the processor runs: its rate, its block size, and whether the sounds keep their own
// reverb ("space") or play without it, each standing alone.
struct Setting {
    double rate = 44100.0;
    int block = 512;
    bool reverb = false;
};

// A chord on pad 0 of `sound`; `before` is set up before the chord, `earlier` happens at
// kEarlierSeconds and `event` at kEventSeconds, each at the start of the block they fall in.
Rendering render(const Setting& setting, int sound, const Step& before, const Step& event,
                 const Step& earlier = nullptr)
{
    const double rate = setting.rate;
    const int block = setting.block;
    Zembrik2Processor processor;
    zembrik2::test::prepare(processor, rate, block);
    loadFactorySound(processor, sound);
    if (!setting.reverb)
        setPlain(processor, "space", 0.0f);
    if (before)
        before(processor);
    processor.link.padRequest = 0;
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    Rendering out;
    const int earlierBlock = static_cast<int>(kEarlierSeconds * rate / block);
    const int eventBlock = static_cast<int>(kEventSeconds * rate / block);
    const int blocks = static_cast<int>(kSeconds * rate / block);
    for (int b = 0; b < blocks; ++b) {
        if (b == earlierBlock && earlier)
            earlier(processor);
        if (b == eventBlock && event)
            event(processor);
        processor.processBlock(buffer, midi);
        out.left.insert(out.left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
        out.right.insert(out.right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + block);
    }
    return out;
}

size_t eventSample(const Setting& setting)
{
    return static_cast<size_t>(kEventSeconds * setting.rate / setting.block) * static_cast<size_t>(setting.block);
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

// Silence counts as -200 dB.
double rmsDb(const std::vector<float>& x, size_t from, size_t to)
{
    double energy = 0.0;
    for (size_t i = from; i < to; ++i)
        energy += static_cast<double>(x[i]) * x[i];
    return 10.0 * std::log10(energy / static_cast<double>(to - from) + 1e-20);
}

struct SwitchEvent {
    std::string name;
    int sound;
    Step before;
    Step event;
    int newSound = -1;         // a sound change: the sound it goes to
    double watchSeconds = 0.1; // how long after the event a click may come
    bool sustains = true;      // the sound after the event holds its level (a bell decays)
    Setting setting{};
    Step earlier = nullptr;    // a switch made half a second before the event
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

Step loadSound(int sound, bool reverb = false)
{
    return [sound, reverb](Zembrik2Processor& p) {
        loadFactorySound(p, sound);
        if (!reverb)
            setPlain(p, "space", 0.0f);
    };
}

Step builtinEffect(int rackId, bool on)
{
    return [rackId, on](Zembrik2Processor& p) { p.rack.builtinOn[static_cast<size_t>(rackId - rackIdChorus)] = on; };
}

// The events that meet the reverb's size, the built-in effects' switches and "source", each at
// 44.1 and 96 kHz in blocks of 64 and 1024 samples. The room moves while the reverb rings over
// a held chord: small moves over the pure sine, where the least crackle stands out, large
// ones over the warm pad (over the sine, a much larger room raises the level enough for the
// dynamics stage to answer, as it answers any louder sound). The sound changes go between
// sounds of different rooms, each with its own reverb;
// the effects switch over the warm pad with all three at work; "source" moves over the pure
// sine, with no effect after it, so that without a hosted layer it falls silent.
std::vector<SwitchEvent> eventsAtEachSetting()
{
    const Step ringing = plain("space", 0.5f);
    const Step sineRinging = plain("space", 0.4f);
    const Step allEffects = plain("delayMix", 0.3f);
    // The engine's own layer at half its gain keeps the dynamics stage idle, which would
    // otherwise answer the engine's sound coming back as it answers any new loud chord.
    const Step quiet = [](Zembrik2Processor& p) { p.rack.engineGain = 0.5f; };
    const std::vector<SwitchEvent> events = {
        {"room 50 to 51 percent", kPureSine, sineRinging, plain("spaceSize", 0.51f), -1, 1.0},
        {"room 50 to 60 percent", kPureSine, sineRinging, plain("spaceSize", 0.6f), -1, 1.0},
        {"room 50 to 100 percent", kWarmPad, ringing, plain("spaceSize", 1.0f), -1, 1.0},
        {"room 50 to 0 percent", kWarmPad, ringing, plain("spaceSize", 0.0f), -1, 1.0},
        {"sound warm pad to air pad, rooms 50 and 90 percent", kWarmPad, nullptr, loadSound(kAirPad, true), kAirPad,
         1.0},
        {"sound vocal pad to warm pad, rooms 60 and 50 percent", kVocalPad, nullptr, loadSound(kWarmPad, true), kWarmPad,
         1.0},
        {"chorus switched off", kWarmPad, allEffects, builtinEffect(rackIdChorus, false)},
        {"chorus switched on again", kWarmPad, allEffects, builtinEffect(rackIdChorus, true), -1, 0.1, true, {},
         builtinEffect(rackIdChorus, false)},
        {"delay switched off", kWarmPad, allEffects, builtinEffect(rackIdDelay, false)},
        {"delay switched on again", kWarmPad, allEffects, builtinEffect(rackIdDelay, true), -1, 1.0, true, {},
         builtinEffect(rackIdDelay, false)},
        {"reverb switched off", kWarmPad, allEffects, builtinEffect(rackIdReverb, false)},
        {"reverb switched on again", kWarmPad, allEffects, builtinEffect(rackIdReverb, true), -1, 1.0, true, {},
         builtinEffect(rackIdReverb, false)},
        {"source to the hosted layers", kPureSine, quiet, plain("source", 1.0f)},
        {"source back to the engine", kPureSine, both(quiet, plain("source", 1.0f)), plain("source", 0.0f)},
    };
    std::vector<SwitchEvent> set;
    for (const double rate : {44100.0, 96000.0})
        for (const int block : {64, 1024})
            for (SwitchEvent e : events) {
                e.name += ", " + std::to_string(static_cast<int>(rate)) + " Hz, blocks of " + std::to_string(block);
                e.setting = {rate, block, true};
                set.push_back(e);
            }
    return set;
}

// The events at their own setting.
std::vector<SwitchEvent> eventsAtTheirSetting()
{
    return {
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
         {96000.0}},
        {"delay on at 96 kHz, air choir", kAirChoir, plain("delayMix", 0.0f), plain("delayMix", 0.5f), -1, 0.4, true,
         {96000.0}},
        {"delay on at 96 kHz, dark choir", kDarkChoir, plain("delayMix", 0.0f), plain("delayMix", 0.5f), -1, 0.4, true,
         {96000.0}},
        {"sound soft organ to crystal bell", kSoftOrgan, nullptr, loadSound(kCrystalBell), kCrystalBell, 0.1, false},
        {"sound pure sine to vocal pad", kPureSine, nullptr, loadSound(kVocalPad), kVocalPad},
    };
}

const std::vector<SwitchEvent>& switchEvents()
{
    static const std::vector<SwitchEvent> events = [] {
        std::vector<SwitchEvent> all = eventsAtTheirSetting();
        const std::vector<SwitchEvent> atEachSetting = eventsAtEachSetting();
        all.insert(all.end(), atEachSetting.begin(), atEachSetting.end());
        return all;
    }();
    return events;
}

class SoundSwitching : public ::testing::TestWithParam<size_t> {};

TEST_P(SoundSwitching, ClicksNoMoreThanAPlainMoveAndKeepsTheSoundBeforeAndAfter)
{
    const SwitchEvent& e = switchEvents()[GetParam()];
    const Setting& setting = e.setting;
    const double rate = setting.rate;
    const size_t at = eventSample(setting);
    const Rendering switched = render(setting, e.sound, e.before, e.event, e.earlier);

    // The plain move: the stereo width, smoothed, on the sound before the event and on the
    // sound after it (set from the start), over a second: what the sounds themselves reach.
    const Step widthMove = plain("width", 0.5f);
    const Step nothing = [](Zembrik2Processor&) {};
    const Step after = e.newSound >= 0 ? loadSound(e.newSound, setting.reverb)
                                       : both(both(e.before ? e.before : nothing, e.earlier ? e.earlier : nothing), e.event);
    const int soundAfter = e.newSound >= 0 ? e.newSound : e.sound;
    const Clicks moveBefore = clicksIn(render(setting, e.sound, e.before, widthMove, e.earlier), at, 1.0, rate);
    const Clicks moveAfter = clicksIn(render(setting, soundAfter, after, widthMove), at, 1.0, rate);
    const Clicks plainMove{std::max(moveBefore.secondDifferenceDb, moveAfter.secondDifferenceDb),
                           std::max(moveBefore.highSpikeDb, moveAfter.highSpikeDb)};
    const Clicks clicks = clicksIn(switched, at, e.watchSeconds, rate);
    EXPECT_LT(clicks.secondDifferenceDb, plainMove.secondDifferenceDb + 3.0) << e.name;
    EXPECT_LT(clicks.highSpikeDb, plainMove.highSpikeDb + 3.0) << e.name;

    // Before: the sound as it was. After: the new setting's sound at the level it has when set
    // from the start (the phases of its oscillators aside).
    const Rendering unswitched = render(setting, e.sound, e.before, nullptr, e.earlier);
    EXPECT_TRUE(std::equal(unswitched.left.begin(), unswitched.left.begin() + static_cast<std::ptrdiff_t>(at),
                           switched.left.begin()))
        << e.name;
    if (e.sustains) {
        const Rendering fromTheStart = render(setting, soundAfter, after, nullptr);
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
