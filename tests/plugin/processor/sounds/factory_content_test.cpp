// The factory sound catalogue and the factory progressions.
#include "processor/sounds/FactorySounds.h"
#include "processor/chords/Progressions.h"
#include "processor/Zembrik2Processor.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zembrik2;

TEST(FactorySounds, TwentyFourSoundsInTheirCategoryRuns)
{
    // The result is a reference; the same vector is returned to every caller, as a later test
    // checks.
    const auto& sounds = buildFactorySounds();
    ASSERT_EQ(sounds.size(), 24u);
    EXPECT_STREQ(sounds.front().name, "ZEMBRIK SAW");
    EXPECT_STREQ(sounds.back().name, "VOX SAW");

    // Groups neighbouring sounds of the same category. A category split across two places in the
    // list shows up as two runs and fails the comparison. The expected counts add up to 24.
    std::vector<std::pair<std::string, int>> runs;
    for (const FactorySound& s : sounds) {
        if (runs.empty() || runs.back().first != s.category)
            runs.push_back({s.category, 0});
        ++runs.back().second;
    }
    const std::vector<std::pair<std::string, int>> expected{{"SAW", 4},  {"PAD", 3},  {"PLUCK", 3},
                                                            {"KEYS", 3}, {"BELL", 1}, {"VOX", 2},
                                                            {"LEAD", 1}, {"SINE", 1}, {"WAVETABLE", 6}};
    EXPECT_EQ(runs, expected);
}

TEST(FactorySounds, WavesOnlyWhereTheCatalogueGivesThem)
{
    const auto& sounds = buildFactorySounds();
    for (size_t i = 0; i < sounds.size(); ++i) {
        // Sounds 18 to 23, the six wavetable sounds at the end, are the only ones that give the
        // first oscillator a wave. Only 18 to 21 give the second oscillator one too.
        const bool first = sounds[i].osc[0].wave != nullptr;
        const bool second = sounds[i].osc[1].wave != nullptr;
        EXPECT_EQ(first, i >= 18) << i;
        EXPECT_EQ(second, i >= 18 && i <= 21) << i;
        // A first oscillator with no wave keeps a level of 0.8, a unison of 1 and a speed of 0.3.
        if (!first) {
            EXPECT_FLOAT_EQ(sounds[i].osc[0].level, 0.8f);
            EXPECT_EQ(sounds[i].osc[0].unison, 1);
            EXPECT_FLOAT_EQ(sounds[i].osc[0].speed, 0.3f);
        }
    }
    EXPECT_STREQ(sounds[18].osc[0].wave, "factory:AH OO");
    EXPECT_EQ(sounds[18].osc[0].unison, 5);
    EXPECT_FLOAT_EQ(sounds[18].osc[1].semi, -12.0f);
    EXPECT_STREQ(sounds[20].osc[0].wave, "factory:PHASE DIST");
    EXPECT_STREQ(sounds[23].osc[0].wave, "factory:VOWELS");
    EXPECT_FLOAT_EQ(sounds[23].osc[0].motion, 0.3f);
}

TEST(FactorySounds, RecordsCarryTheirValues)
{
    const auto& s = buildFactorySounds();
    // A plain saw, an FM sound with its own FM row, and a sound on the common FM row.
    EXPECT_EQ(s[0].voiceMode, 0);
    EXPECT_EQ(s[0].sawCount, 9);
    EXPECT_FLOAT_EQ(s[0].resonance, 0.17f);
    EXPECT_FLOAT_EQ(s[10].fmIndexEnd, 0.35f);
    EXPECT_FLOAT_EQ(s[10].fm2Decay, 0.035f);
    EXPECT_FLOAT_EQ(s[10].decay, 4.0f);
    EXPECT_FLOAT_EQ(s[9].fmRatio, 3.99f);
    EXPECT_EQ(s[9].fmStack, 1);
    EXPECT_FLOAT_EQ(s[5].fmDecay, 0.5f);
    EXPECT_EQ(s[5].fmStack, 3);
    EXPECT_FLOAT_EQ(s[5].noise, 0.08f);
    EXPECT_FLOAT_EQ(s[15].vowel, 0.8f);
    EXPECT_FLOAT_EQ(s[12].chorusRate, 5.5f);
    EXPECT_FLOAT_EQ(s[2].width, 1.4f);
    EXPECT_FLOAT_EQ(s[13].delayMix, 0.15f);
    EXPECT_FLOAT_EQ(s[22].voiceLevel, 0.72f);
}

TEST(FactorySounds, OneCatalogueForEveryCaller)
{
    // Both threads may call it before the catalogue exists. Getting the same address shows that
    // only one catalogue is built, whichever thread builds it.
    const std::vector<FactorySound>* seen[2] = {};
    std::thread a([&] { seen[0] = &buildFactorySounds(); });
    std::thread b([&] { seen[1] = &buildFactorySounds(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &buildFactorySounds());
}

TEST(Progressions, ThirteenWithTheirSteps)
{
    const auto& table = buildProgressions();
    ASSERT_EQ(table.size(), 13u);
    // Progression 8 is the long one: 17 steps, each chord with 7 notes. Every other chord has 8
    // notes.
    const std::vector<size_t> stepCounts{7, 5, 5, 7, 7, 5, 5, 5, 17, 7, 5, 6, 5};
    for (size_t i = 0; i < table.size(); ++i) {
        const Progression& p = table[i];
        ASSERT_EQ(p.steps.size(), stepCounts[i]) << p.title;
        for (size_t k = 0; k < p.steps.size(); ++k) {
            EXPECT_EQ(p.steps[k].notes.size(), i == 8 ? 7u : 8u) << p.title << " step " << k;
            EXPECT_TRUE(std::is_sorted(p.steps[k].notes.begin(), p.steps[k].notes.end()));
            if (k > 0) {
                // Step starts rise strictly, and the last one comes before the progression's
                // length.
                EXPECT_LT(p.steps[k - 1].start, p.steps[k].start);
            }
        }
        EXPECT_LT(p.steps.back().start, p.length) << p.title;
    }
    EXPECT_STREQ(table[0].title, "Eclipse");
    EXPECT_STREQ(table[12].title, "Majestic");
    EXPECT_DOUBLE_EQ(table[8].length, 57.2);
    // Two entries share settings and step times but not chords.
    EXPECT_EQ(table[1].glide, table[2].glide);
    EXPECT_EQ(table[1].length, table[2].length);
    EXPECT_NE(table[1].steps[0].notes, table[2].steps[0].notes);
}

// Gives the value in the parameter's own range, such as 22 for detune, and not the 0 to 1 the
// parameter stores. The id must exist, since the pointer is not checked.
float plainValue(Zembrik2Processor& processor, const char* id)
{
    auto* p = processor.parameters.getParameter(id);
    return p->convertFrom0to1(p->getValue());
}

TEST(Progressions, SelectingWrapsStopsAndSetsTheGlideSettings)
{
    Zembrik2Processor processor;

    // One past the last of the 13 entries comes round to the first. A valid pick does not ask to
    // stop.
    selectProgression(processor.parameters, processor.link, 13);
    EXPECT_EQ(processor.link.selectedProgression.load(), 0);
    EXPECT_EQ(static_cast<int>(processor.parameters.state.getProperty("progression")), 0);
    EXPECT_FALSE(processor.link.stopRequest.load());

    selectProgression(processor.parameters, processor.link, 8);
    EXPECT_EQ(processor.link.selectedProgression.load(), 8);
    EXPECT_EQ(static_cast<int>(processor.parameters.state.getProperty("progression")), 8);
    // Selecting sets the glide, move, zembrik, detune and wash parameters to that progression's
    // values.
    EXPECT_NEAR(plainValue(processor, "glide"), 1.0f, 1e-4f);
    EXPECT_EQ(plainValue(processor, "move"), 1.0f);
    EXPECT_NEAR(plainValue(processor, "zembrik"), 3.0f, 1e-4f);
    EXPECT_NEAR(plainValue(processor, "detune"), 22.0f, 1e-4f);
    EXPECT_NEAR(plainValue(processor, "wash"), 18.0f, 1e-4f);
    EXPECT_FALSE(processor.link.startRequest.load()); // selecting does not start

    // Before each negative value, 8 is selected and the stop request cleared, so each case shows
    // its own effect. Any negative value here clears the selection to -1, asks to stop and removes
    // the saved property.
    for (const int negative : {-1, -14}) {
        selectProgression(processor.parameters, processor.link, 8);
        processor.link.stopRequest = false;
        selectProgression(processor.parameters, processor.link, negative);
        EXPECT_EQ(processor.link.selectedProgression.load(), -1);
        EXPECT_TRUE(processor.link.stopRequest.load());
        EXPECT_FALSE(processor.parameters.state.hasProperty("progression"));
    }
}

TEST(Progressions, ARandomPickNeverRepeatsAndAsksToStart)
{
    Zembrik2Processor processor;
    // Each of 200 picks lands in 0..12, differs from the pick just before it and sets the start
    // request. The start request is cleared first so each pick has to set it anew.
    for (int i = 0; i < 200; ++i) {
        const int before = processor.link.selectedProgression.load();
        processor.link.startRequest = false;
        selectRandomProgression(processor.parameters, processor.link, processor.random);
        const int after = processor.link.selectedProgression.load();
        EXPECT_GE(after, 0);
        EXPECT_LT(after, 13);
        EXPECT_NE(after, before);
        EXPECT_TRUE(processor.link.startRequest.load());
    }
}

} // namespace
