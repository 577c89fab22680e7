// Which voice each arpeggiator step plays: the five orders over the held voices ranked by
// target pitch, the retrigger of the step's voice, and the step compensation.
#include "engine/arp/arp.h"

#include "engine/engine_handle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace zembrik::dsp;

namespace {

struct EngineDeleter {
    void operator()(::Engine* e) const { engine_free(e); }
};

// An engine whose first voices hold notes at pitches given in a scrambled voice order, so
// that an order has to rank them by pitch (voice 1 is the lowest, voice 2 the highest).
class HeldChord {
public:
    explicit HeldChord(int notes, int32_t pattern) : handle_(engine_new()), engine(*handle_)
    {
        engine_prepare(handle_.get(), 48000.0, 64, 1);
        engine.settings.arpPattern = pattern;
        const float pitches[] = {67, 60, 72, 64, 62, 69, 65, 71};
        for (int v = 0; v < notes; ++v) {
            Voice& voice = voiceAt(engine.voices, v);
            voice.active = voice.gate = true;
            voice.glide = jumpGlide(pitches[v]);
            byPitch.push_back(v);
        }
        std::stable_sort(byPitch.begin(), byPitch.end(), [&](int a, int b) { return pitches[a] < pitches[b]; });
    }

    // The list index, among the held voices from the lowest pitch up, that the step plays.
    int play(int64_t step)
    {
        startArpStep(engine.arp, engine.voices, engine.rng, engine.settings.arpPattern, step);
        return static_cast<int>(std::find(byPitch.begin(), byPitch.end(), engine.arp.voice) - byPitch.begin());
    }

private:
    std::unique_ptr<::Engine, EngineDeleter> handle_;

public:
    zembrik::dsp::Engine& engine;
    std::vector<int> byPitch;
};

TEST(ArpOrder, EachOrderStepsThroughTheNotesFromTheLowest)
{
    struct OrderCase {
        const char* name;
        int32_t pattern;
        int notes;
        int64_t firstStep;
        std::vector<int> indices; // for Random: steps from the first pick, modulo the note count
    };
    const OrderCase cases[] = {
        {"Up", arpUp, 3, 0, {0, 1, 2, 0, 1, 2}},
        {"Down", arpDown, 3, 0, {2, 1, 0, 2, 1, 0}},
        {"Up-Down, three notes", arpUpDown, 3, 0, {0, 1, 2, 1, 0, 1, 2}},
        {"Up-Down, four notes", arpUpDown, 4, 0, {0, 1, 2, 3, 2, 1, 0, 1}},
        {"Up-Down, one note", arpUpDown, 1, 0, {0, 0, 0}},
        {"Converge, five notes", arpConverge, 5, 0, {0, 4, 1, 3, 2, 0}},
        {"Converge, four notes", arpConverge, 4, 0, {0, 3, 1, 2, 0}},
        {"an unknown order plays Up", 9, 3, 0, {0, 1, 2, 0}},
        {"a negative order plays Up", -1, 3, 0, {0, 1, 2, 0}},
        // Before the song start the order keeps stepping instead of sticking to one note.
        {"Up across the song start", arpUp, 4, -3, {1, 2, 3, 0, 1, 2}},
        {"Down across the song start", arpDown, 4, -3, {2, 1, 0, 3, 2, 1}},
        {"Converge across the song start", arpConverge, 5, -2, {3, 2, 0, 4, 1}},
        {"Up starts again after 100000 steps", arpUp, 3, 99998, {2, 0, 0, 1}},
        {"Random, two notes", arpRandom, 2, 0, {0, 1, 0, 1, 0, 1, 0, 1}},
        {"Random, one note", arpRandom, 1, 0, {0, 0, 0}},
    };
    for (const OrderCase& c : cases) {
        HeldChord chord(c.notes, c.pattern);
        std::vector<int> played;
        for (size_t k = 0; k < c.indices.size(); ++k)
            played.push_back(chord.play(c.firstStep + static_cast<int64_t>(k)));
        if (c.pattern == arpRandom) {
            const int first = played.front();
            for (int& index : played)
                index = (index - first + c.notes) % c.notes;
        }
        EXPECT_EQ(played, c.indices) << c.name;
    }
}

TEST(ArpOrder, RandomNeverRepeatsAVoiceAndReachesEveryOne)
{
    HeldChord chord(3, arpRandom);
    int count[3] = {};
    int previous = -1;
    for (int64_t step = 0; step < 300; ++step) {
        const int index = chord.play(step);
        ASSERT_NE(index, previous) << step;
        ASSERT_EQ(chord.engine.arp.lastRandom, chord.engine.arp.voice);
        ++count[index];
        previous = index;
    }
    for (int n : count)
        EXPECT_GT(n, 60) << "each of three notes plays about a third of the steps";
}

TEST(ArpOrder, TheStepsVoiceStartsItsNoteAgainAndOnlyHeldVoicesPlay)
{
    HeldChord chord(3, arpUp);
    zembrik::dsp::Engine& engine = chord.engine;
    for (Voice& voice : engine.voices) {
        voice.envStage = envSustain;
        voice.fastRelease = true;
    }
    // A voice that was let go (voice 1, the lowest) leaves the order at the next step.
    engine.voices[1].gate = false;
    engine.voices[1].envStage = envRelease;

    startArpStep(engine.arp, engine.voices, engine.rng, engine.settings.arpPattern, 0);
    ASSERT_EQ(engine.arp.voice, 0) << "the lowest held voice";
    const Voice& played = engine.voices[0];
    EXPECT_EQ(played.envStage, envAttack);
    EXPECT_FALSE(played.fastRelease);
    EXPECT_TRUE(played.justStarted) << "the filter envelope starts again";
    EXPECT_EQ(played.builtin.fmEnv[0], 1.0f);
    EXPECT_EQ(played.builtin.fmEnv[1], 1.0f);
    EXPECT_EQ(engine.voices[2].envStage, envSustain) << "the other voices are left alone";
    EXPECT_EQ(engine.voices[1].envStage, envRelease);

    startArpStep(engine.arp, engine.voices, engine.rng, engine.settings.arpPattern, 1);
    EXPECT_EQ(engine.arp.voice, 2);
    EXPECT_EQ(engine.arp.stepIndex, 1);

    engine.voices[0].gate = engine.voices[2].gate = false;
    startArpStep(engine.arp, engine.voices, engine.rng, engine.settings.arpPattern, 2);
    EXPECT_EQ(engine.arp.voice, -1) << "no held voice: no voice plays";
}

TEST(ArpCompensation, LetsShortStepsReachFullLevel)
{
    struct CompensationCase {
        const char* name;
        double stepLength;
        float gate;
        double positionsPerSecond;
        float attack;
        double expected;
    };
    const double tau = 0.02 / 3.0;
    const CompensationCase cases[] = {
        // 1/16 notes (a quarter beat) at 120 beats per minute with gate 0.5: 62.5 ms of sound.
        {"sixteenths at 120 bpm", 0.25, 0.5f, 2.0, 0.02f, 1.0 / (1.0 - std::exp(-0.0625 / tau))},
        {"a 5 ms gate", 0.01, 0.5f, 1.0, 0.02f, 1.0 / (1.0 - std::exp(-0.005 / tau))},
        {"a short attack is at least 0.7 ms", 1.0, 0.001f, 1.0, 0.0f, 1.0 / (1.0 - std::exp(-0.001 / 0.0007))},
        {"never above 8", 0.25, 0.001f, 2.0, 0.5f, 8.0},
        {"a zero gate counts as 0.1 ms", 0.25, 0.0f, 2.0, 0.0f, 1.0 / (1.0 - std::exp(-0.0001 / 0.0007))},
        {"a standing position", 0.25, 0.5f, 0.0, 0.02f, 1.0},
        {"NaN attack", 0.25, 0.5f, 2.0, NAN, 1.0},
        {"NaN speed", 0.25, 0.5f, NAN, 0.02f, 1.0},
        {"infinite attack", 0.25, 0.5f, 2.0, INFINITY, 8.0},
    };
    for (const CompensationCase& c : cases)
        EXPECT_NEAR(arpCompensationFor(c.stepLength, c.gate, c.positionsPerSecond, c.attack), c.expected,
                    1e-6 * c.expected)
            << c.name;
    EXPECT_NEAR(arpCompensationFor(0.25, 0.5f, 2.0, 0.02f), 1.0001f, 5e-5f);
}

} // namespace
