// The note effects: which voices they choose, their time windows, the volume pulse, and
// both effects on rendered notes, where they must touch the chosen note and no other.
#include "engine/planner/note_effects.h"

#include "dsp/engine/planner/planner_scenario.h"
#include "common/smootherstep.h"
#include "common/tuning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <tuple>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::PlannerScenario;

namespace {

constexpr uint8_t none = kNoRank;

TEST(NoteEffects, VoicesAreRankedByTargetPitchAmongTheHeldOnes)
{
    struct VoiceState {
        bool active;
        bool gate;
        float target;
    };
    struct RankCase {
        const char* name;
        std::vector<VoiceState> voices; // voices 0, 1, ...; the rest idle
        std::array<uint8_t, 8> ranks;
        uint8_t count;
    };
    const RankCase cases[] = {
        {"held voices", {{true, true, 67}, {true, true, 60}, {true, true, 72}}, {1, 0, 2, none, none, none, none, none}, 3},
        {"equal pitches keep voice order",
         {{true, true, 64}, {true, true, 60}, {true, true, 64}},
         {1, 0, 2, none, none, none, none, none},
         3},
        {"a released voice has no rank while others are held",
         {{true, true, 60}, {true, false, 55}, {true, true, 67}},
         {0, none, 1, none, none, none, none, none},
         2},
        {"once the chord is let go the fading voices are ranked",
         {{true, false, 67}, {true, false, 60}, {false, false, 50}},
         {1, 0, none, none, none, none, none, none},
         2},
        {"no voice at all", {}, {none, none, none, none, none, none, none, none}, 0},
    };
    for (const RankCase& c : cases) {
        PlannerScenario s;
        for (size_t v = 0; v < c.voices.size(); ++v) {
            s.voice(v).active = c.voices[v].active;
            s.voice(v).gate = c.voices[v].gate;
            s.voice(v).glide = jumpGlide(c.voices[v].target);
        }
        rankNotes(s.engine.ranks, s.engine.voices);
        EXPECT_EQ(std::to_array(s.engine.ranks.rank), c.ranks) << c.name;
        EXPECT_EQ(s.engine.ranks.count, c.count) << c.name;
    }
}

TEST(NoteEffects, ANoteSettingChoosesByRank)
{
    struct ChoiceCase {
        int32_t choice;
        uint8_t rank;
        uint8_t count;
        bool chosen;
    };
    const ChoiceCase cases[] = {
        {noteAll, 0, 3, true},      {noteAll, 2, 3, true},     {noteAll, none, 3, false},
        {noteTop, 2, 3, true},      {noteTop, 1, 3, false},    {noteTop, 0, 1, true}, // a single note is the top
        {noteTop, none, 0, false},  {noteLow, 0, 3, true},     {noteLow, 1, 3, false},
        {noteSecond, 1, 3, true},   {noteThird, 2, 3, true},   {noteFourth, 2, 3, false},
        {noteFourth, 3, 4, true},   {7, 6, 8, true},           {6, 6, 8, false},
        {-1, 0, 3, false},          {std::numeric_limits<int32_t>::min(), 0, 3, false},
    };
    for (const ChoiceCase& c : cases)
        EXPECT_EQ(noteChosen(c.choice, c.rank, c.count), c.chosen)
            << "choice " << c.choice << ", rank " << int(c.rank) << " of " << int(c.count);
}

TEST(NoteEffects, WindowFadesInAfterTheStartAndOutBeforeTheEnd)
{
    struct WindowCase {
        float t, start, end, ramp;
        float expected;
    };
    const WindowCase cases[] = {
        {0.4f, 0.5f, 8.0f, 0.15f, 0.0f},
        {0.5f, 0.5f, 8.0f, 0.15f, 0.0f},
        {0.575f, 0.5f, 8.0f, 0.15f, 0.5f}, // half-way up the smootherstep
        {0.65f, 0.5f, 8.0f, 0.15f, 1.0f},  // full depth 0.15 s after the start
        {500.0f, 0.5f, 8.0f, 0.15f, 1.0f}, // an end of 8 s never comes
        {7.0f, 0.5f, 7.9f, 0.15f, 1.0f},
        {7.825f, 0.5f, 7.9f, 0.15f, 0.5f},
        {7.9f, 0.5f, 7.9f, 0.15f, 0.0f},
        {7.96f, 0.0f, 7.95f, 0.15f, 0.0f}, // the top of the setting below 8 s still ends
        {0.01f, 0.0f, 8.0f, 0.02f, 0.5f},  // the volume effect's 20 ms ramp
        {0.2f, 0.0f, 0.1f, 0.15f, 0.0f},   // ends before it started
        {1.0f, NAN, 8.0f, 0.15f, 0.0f},
        {1.0f, 0.0f, NAN, 0.15f, 1.0f},
    };
    for (const WindowCase& c : cases)
        EXPECT_NEAR(noteWindow(c.t, c.start, c.end, c.ramp), c.expected, 1e-4f)
            << "t " << c.t << ", start " << c.start << ", end " << c.end;
}

TEST(NoteEffects, PulseRisesHoldsFallsAndRestsOverItsPeriod)
{
    struct PulseCase {
        double phase;
        float pulse;
    };
    const PulseCase shape[] = {{0.0, 0.0f},  {0.03, 0.5f}, {0.06, 1.0f}, {0.3, 1.0f},    {0.4999, 1.0f},
                               {0.53, 0.5f}, {0.56, 0.0f}, {0.8, 0.0f},  {0.9999, 0.0f}};
    for (const PulseCase& c : shape)
        EXPECT_NEAR(notePulse(c.phase), c.pulse, 1e-5f) << c.phase;

    struct PhaseCase {
        double song;
        double period;
        double phase;
    };
    const PhaseCase phases[] = {
        {0.0, 2.0, 0.0},   {1.0, 2.0, 0.5},  {5.25, 0.25, 0.0}, {-0.5, 2.0, 0.75}, // before the song start
        {-2.0, 2.0, 0.0},  {0.3, 0.0, 0.0},  {0.5, NAN, 0.0},   {NAN, 1.0, 0.0},
    };
    for (const PhaseCase& c : phases)
        EXPECT_NEAR(pulsePhase(c.song, c.period), c.phase, 1e-9) << c.song << " / " << c.period;
}

// A scenario with only the sub oscillator sounding (a sine an octave below each voice) and no
// drift, bend or global vibrato: a voice's pitch is its note plus its note vibrato.
PlannerScenario& subOnly(PlannerScenario& s)
{
    s.params.voiceMode = 3;
    s.params.sub = 1.0f;
    s.params.wash = 0.0f;
    s.params.vibrato = 0.0f;
    s.params.beatIncrement = 2.0 / PlannerScenario::rate; // 120 beats per minute
    return s;
}

// The pitch each voice sounds in the next internal sample, from how far its sub moves.
std::array<double, 8> nextPitches(PlannerScenario& s)
{
    double before[8];
    for (int v = 0; v < 8; ++v)
        before[v] = s.voice(v).builtin.subPhase;
    s.runSamples(1);
    std::array<double, 8> pitch{};
    for (int v = 0; v < 8; ++v) {
        double delta = s.voice(v).builtin.subPhase - before[v];
        if (delta < 0.0)
            delta += 1.0;
        pitch[static_cast<size_t>(v)] = 69.0 + 12.0 * std::log2(2.0 * delta * PlannerScenario::rate / 440.0);
    }
    return pitch;
}

TEST(NoteEffects, VibratoShakesOnlyTheTopNoteBetweenItsStartAndEnd)
{
    PlannerScenario s;
    subOnly(s);
    s.params.nvNote = noteTop;
    s.params.nvDepth = 0.5f;
    s.params.nvRate = 5.0f;
    s.params.nvStart = 0.3f;
    s.params.nvEnd = 0.8f;
    s.press({60, 64, 67});
    s.plan();
    const float notes[3] = {60, 64, 67};

    // Largest deviation of each voice from its note, low and high, over a stretch of the note.
    size_t elapsed = 0;
    auto deviations = [&](double from, double to) {
        const auto first = static_cast<size_t>(from * PlannerScenario::rate);
        const auto last = static_cast<size_t>(to * PlannerScenario::rate);
        s.runSamples(first - elapsed);
        std::array<double, 3> low{}, high{};
        int upward = 0; // upward zero crossings of the top note's deviation
        double previous = 0.0;
        for (size_t i = first; i < last; ++i) {
            const std::array<double, 8> pitch = nextPitches(s);
            for (size_t v = 0; v < 3; ++v) {
                low[v] = std::min(low[v], pitch[v] - notes[v]);
                high[v] = std::max(high[v], pitch[v] - notes[v]);
            }
            const double top = pitch[2] - notes[2];
            upward += previous < 0.0 && top >= 0.0;
            previous = top;
        }
        elapsed = last;
        return std::make_tuple(low, high, upward);
    };

    auto [lowBefore, highBefore, crossingsBefore] = deviations(0.1, 0.29);
    for (size_t v = 0; v < 3; ++v)
        EXPECT_LT(std::max(-lowBefore[v], highBefore[v]), 1e-4) << "before the start, voice " << v;

    // Full depth from 0.15 s after the start to 0.15 s before the end: one 5 Hz cycle.
    auto [low, high, crossings] = deviations(0.45, 0.65);
    EXPECT_NEAR(high[2], 0.5, 0.005);
    EXPECT_NEAR(low[2], -0.5, 0.005);
    EXPECT_EQ(crossings, 1);
    for (size_t v = 0; v < 2; ++v)
        EXPECT_LT(std::max(-low[v], high[v]), 1e-4) << "voice " << v << " is not the top note";

    auto [lowAfter, highAfter, crossingsAfter] = deviations(0.81, 1.0);
    for (size_t v = 0; v < 3; ++v)
        EXPECT_LT(std::max(-lowAfter[v], highAfter[v]), 1e-4) << "after the end, voice " << v;
}

// Renders n internal samples in pieces with the song position of each piece's first sample,
// as the processor sends it, and returns the left channel of the voice sum.
std::vector<float> renderLeft(PlannerScenario& s, double songStart, size_t n)
{
    std::vector<float> out;
    const size_t piece = s.engine.output.scratchLeft.size();
    for (size_t done = 0; done < n; done += piece) {
        const size_t count = std::min(piece, n - done);
        std::fill(s.engine.output.scratchLeft.begin(), s.engine.output.scratchLeft.end(), 0.0f);
        std::fill(s.engine.output.scratchRight.begin(), s.engine.output.scratchRight.end(), 0.0f);
        s.params.songPosition = songStart + static_cast<double>(done) * s.params.beatIncrement;
        renderInternal(s.engine, s.params, count, 1.0f, UiRingWriter{});
        out.insert(out.end(), s.engine.output.scratchLeft.begin(), s.engine.output.scratchLeft.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return out;
}

TEST(NoteEffects, VolumePulseShapesTheNoteOnTheSongsBeats)
{
    // One held note is the top note. Half-beat pulses at 120 beats per minute, from 0.3 beat
    // before the song start, with the effect fading in 0.1 s after the note began.
    const double songStart = -0.3;
    const size_t n = static_cast<size_t>(0.6 * PlannerScenario::rate);
    auto render = [&](float depth) {
        PlannerScenario s;
        subOnly(s);
        s.params.nlNote = noteTop;
        s.params.nlDepth = depth;
        s.params.nlPeriod = 0.5;
        s.params.nlStart = 0.1f;
        s.press({69});
        s.plan();
        return renderLeft(s, songStart, n);
    };
    const std::vector<float> plain = render(0.0f);
    const std::vector<float> pulsed = render(0.5f);

    const double beatsPerSample = 2.0 / PlannerScenario::rate;
    int compared = 0, held = 0, dipped = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = (i + 1) / PlannerScenario::rate;
        if (t < 0.1) {
            ASSERT_EQ(pulsed[i], plain[i]) << "before the effect starts, sample " << i;
            continue;
        }
        if (std::fabs(plain[i]) < 0.01f)
            continue; // near a zero crossing the ratio says little
        const float pulse = notePulse(pulsePhase(songStart + i * beatsPerSample, 0.5));
        const float expected = 1.0f - noteWindow(static_cast<float>(t), 0.1f, 8.0f, 0.02f) * 0.5f * (1.0f - pulse);
        const float ratio = pulsed[i] / plain[i];
        ASSERT_NEAR(ratio, expected, 1e-3f) << "sample " << i;
        ++compared;
        held += t > 0.15 && pulse == 1.0f && ratio == 1.0f;
        dipped += t > 0.15 && pulse == 0.0f && std::fabs(ratio - 0.5f) < 1e-4f;
    }
    EXPECT_GT(compared, static_cast<int>(n / 2));
    EXPECT_GT(held, static_cast<int>(n / 5)) << "untouched while the pulse holds";
    EXPECT_GT(dipped, static_cast<int>(n / 5)) << "half the level between the pulses";
}

// Amplitude of the frequency in a stretch of the signal (Hann-windowed).
double amplitudeAt(const std::vector<float>& x, double from, double to, double hz)
{
    const double rate = PlannerScenario::rate;
    const auto first = static_cast<size_t>(from * rate);
    const auto last = static_cast<size_t>(to * rate);
    std::complex<double> sum;
    double weights = 0.0;
    for (size_t i = first; i < last; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i - first) / double(last - first));
        sum += w * double(x[i]) * std::polar(1.0, -2.0 * std::numbers::pi * hz * double(i) / rate);
        weights += w;
    }
    return 2.0 * std::abs(sum) / weights;
}

TEST(NoteEffects, VolumePulseSilencesOnlyTheChosenNote)
{
    // Full depth on the second note of three, one pulse per second: between the pulses its
    // sub tone is gone while the others keep sounding.
    PlannerScenario s;
    subOnly(s);
    s.params.nlNote = noteSecond;
    s.params.nlDepth = 1.0f;
    s.params.nlPeriod = 2.0;
    s.params.nlStart = 0.0f;
    s.press({60, 67, 76});
    s.plan();
    const std::vector<float> out = renderLeft(s, 0.0, static_cast<size_t>(PlannerScenario::rate));

    const double subHz[3] = {pitchToHz(48.0), pitchToHz(55.0), pitchToHz(64.0)};
    for (int k = 0; k < 3; ++k) {
        const double during = amplitudeAt(out, 0.1, 0.45, subHz[k]);
        const double between = amplitudeAt(out, 0.62, 0.97, subHz[k]);
        ASSERT_GT(during, 0.01) << k;
        if (k == 1)
            EXPECT_LT(between, 0.01 * during) << "the chosen note falls silent";
        else
            EXPECT_NEAR(between, during, 0.01 * during) << "note " << k << " is left alone";
    }
}

TEST(NoteEffects, NotesAreRankedAgainAfterEveryChordPlan)
{
    PlannerScenario s;
    s.params.nlDepth = 0.5f;
    s.press({64, 60, 67});
    s.plan();
    // A fresh chord takes voices 0, 1, 2 in ascending note order.
    EXPECT_EQ(s.engine.ranks.count, 3);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(s.engine.ranks.rank[v], v);

    s.runSeconds(0.1);
    s.press({55});
    s.plan(); // the plan step runs on its own here: only the planner can have ranked the voices
    ASSERT_EQ(s.engine.ranks.count, 4);
    int lowest = -1;
    for (int v = 0; v < 8; ++v)
        if (s.engine.ranks.rank[v] == 0)
            lowest = v;
    ASSERT_GE(lowest, 0);
    EXPECT_EQ(s.voice(lowest).glide.targetPitch, 55.0f);

    s.release({55, 60, 64, 67});
    s.plan();
    EXPECT_EQ(s.engine.ranks.count, 4) << "the fading voices keep their ranks";
}

} // namespace
