/*
 * Holds the factory chord progressions and applies a choice of one to the parameters and the
 * editor link. buildProgressions builds the table once and hands out the same constant vector,
 * which the audio thread indexes by playingProgression. selectProgression records the index in the
 * link and in the parameter state under the tree's lock, then writes the progression's glide
 * settings through setPlainValue. selectRandomProgression picks a different index and raises
 * startRequest, which takeStartAndStopRequests consumes on the audio thread to start playback from
 * the first step.
 */
#include "processor/chords/Progressions.h"

#include "processor/parameters/ParameterValues.h"
#include "processor/EditorLink.h"

namespace zembrik2 {

namespace {

std::vector<Progression> factoryProgressions()
{
    return {
        {"Eclipse", "The sun and the moon zembrik... and the eclipse becomes a chord (4.1M)", 1, 3.0f, 4.2f, 22.0f,
         24.0f, 29.6,
         {{0.0, {45, 52, 57, 61, 64, 68, 71, 76}},
          {4.8, {49, 56, 61, 64, 66, 68, 71, 76}},
          {8.76, {50, 57, 61, 64, 66, 68, 69, 73}},
          {12.72, {52, 59, 64, 66, 68, 71, 73, 78}},
          {16.68, {54, 61, 64, 66, 69, 71, 73, 76}},
          {20.64, {50, 57, 61, 64, 66, 68, 69, 73}},
          {24.6, {57, 61, 64, 68, 71, 73, 76, 80}}}},
        {"Falling From The Sky", "Chords falling from the sky (2.3M)", 2, 3.0f, 5.0f, 24.0f, 22.0f, 23.08,
         {{0.0, {38, 50, 57, 61, 64, 66, 69, 73}},
          {6.2, {35, 47, 54, 57, 62, 64, 66, 71}},
          {10.16, {31, 43, 50, 54, 57, 59, 62, 66}},
          {14.12, {33, 45, 52, 57, 59, 61, 64, 68}},
          {18.08, {38, 50, 57, 61, 64, 66, 69, 73}}}},
        {"Two Notes Zembrik", "Two notes zembrik and become a chord (1.6M)", 1, 3.0f, 5.0f, 24.0f, 22.0f, 23.08,
         {{0.0, {33, 45, 52, 55, 60, 64, 67, 71}},
          {6.2, {29, 41, 52, 55, 57, 60, 64, 69}},
          {10.16, {31, 43, 50, 55, 59, 62, 66, 71}},
          {14.12, {28, 40, 50, 55, 59, 62, 67, 71}},
          {18.08, {33, 45, 52, 55, 60, 64, 67, 71}}}},
        {"Newton's Prism", "A chord through Newton's prism (1.45M)", 4, 3.0f, 4.8f, 22.0f, 24.0f, 30.8,
         {{0.0, {43, 50, 55, 59, 62, 66, 69, 74}},
          {6.0, {47, 54, 59, 62, 64, 66, 69, 74}},
          {9.96, {48, 55, 59, 62, 64, 66, 67, 71}},
          {13.92, {50, 57, 62, 64, 66, 69, 71, 76}},
          {17.88, {52, 59, 62, 64, 67, 69, 71, 74}},
          {21.84, {48, 55, 59, 62, 64, 66, 67, 71}},
          {25.8, {55, 59, 62, 66, 69, 71, 74, 78}}}},
        {"Black Holes", "Two black holes merge... and become a chord (818K)", 1, 4.0f, 4.2f, 18.0f, 30.0f, 35.0,
         {{0.0, {40, 52, 63, 66, 68, 70, 75, 78}},
          {4.8, {42, 54, 61, 63, 66, 68, 73, 75}},
          {9.6, {44, 56, 63, 66, 68, 71, 73, 75}},
          {14.4, {47, 54, 63, 66, 70, 73, 75, 78}},
          {19.2, {37, 49, 64, 66, 68, 71, 73, 76}},
          {24.0, {40, 52, 63, 66, 68, 70, 75, 78}},
          {28.8, {35, 47, 63, 66, 70, 73, 75, 78}}}},
        {"Big Bang", "Two atoms zembrik... and a whole chord progression is born (522K)", 4, 2.6f, 4.2f, 24.0f, 24.0f,
         22.8,
         {{0.0, {43, 50, 55, 59, 62, 66, 69, 74}},
          {4.8, {47, 54, 59, 62, 64, 66, 69, 74}},
          {9.3, {48, 55, 59, 62, 64, 66, 67, 71}},
          {13.8, {50, 57, 62, 64, 66, 69, 71, 76}},
          {18.3, {55, 59, 62, 66, 69, 71, 74, 78}}}},
        {"Mirror", "One note... and its mirror (410K)", 4, 2.4f, 3.0f, 24.0f, 24.0f, 21.0,
         {{0.0, {45, 50, 57, 60, 64, 67, 74, 79}},
          {4.5, {41, 53, 55, 60, 64, 69, 71, 83}},
          {8.5, {45, 50, 52, 57, 67, 72, 74, 79}},
          {12.5, {43, 50, 53, 59, 65, 71, 74, 81}},
          {16.5, {36, 45, 50, 60, 64, 74, 79, 88}}}},
        {"The Dreamiest Chord", "The dreamiest chord ever (410K)", 1, 3.6f, 5.0f, 24.0f, 22.0f, 24.8,
         {{0.0, {47, 59, 66, 70, 73, 75, 78, 82}},
          {6.0, {40, 52, 63, 66, 68, 70, 75, 80}},
          {10.4, {44, 56, 63, 66, 70, 73, 75, 78}},
          {14.8, {42, 54, 61, 66, 70, 73, 75, 80}},
          {19.2, {47, 59, 66, 70, 75, 78, 82, 85}}}},
        {"You Won The Race", "POV: you won the race", 1, 1.0f, 3.0f, 22.0f, 18.0f, 57.2,
         {{0.0, {50, 54, 57, 61, 64, 66, 69}},
          {3.2, {49, 52, 57, 61, 64, 66, 73}},
          {6.4, {47, 54, 57, 62, 64, 66, 71}},
          {9.6, {43, 55, 59, 62, 64, 66, 74}},
          {12.8, {50, 54, 57, 62, 66, 69, 74}},
          {16.0, {49, 52, 57, 61, 64, 69, 76}},
          {19.2, {47, 54, 59, 62, 66, 69, 74}},
          {22.4, {43, 55, 59, 62, 66, 71, 79}},
          {25.6, {50, 57, 62, 64, 69, 73, 78}},
          {28.8, {49, 57, 61, 64, 69, 73, 81}},
          {32.0, {47, 54, 62, 66, 69, 73, 78}},
          {35.2, {43, 55, 62, 66, 71, 74, 79}},
          {38.4, {50, 57, 62, 64, 69, 73, 78}},
          {41.6, {49, 57, 61, 64, 69, 73, 81}},
          {44.8, {47, 54, 62, 66, 69, 73, 78}},
          {48.0, {43, 55, 62, 66, 71, 74, 79}},
          {51.2, {50, 57, 62, 66, 69, 73, 86}}}},
        {"Jazz Nights", "ii - V - I - VI, then IV - bVII - I: late night jazz", 0, 2.4f, 4.0f, 18.0f, 16.0f, 28.4,
         {{0.0, {38, 50, 57, 60, 64, 65, 69, 72}},
          {4.0, {43, 55, 59, 62, 65, 69, 71, 76}},
          {8.0, {36, 48, 55, 59, 62, 64, 67, 71}},
          {12.0, {45, 52, 55, 58, 61, 64, 67, 70}},
          {16.0, {41, 53, 57, 60, 64, 67, 69, 71}},
          {20.0, {46, 58, 62, 65, 68, 72, 74, 79}},
          {24.0, {36, 48, 55, 59, 62, 64, 67, 74}}}},
        {"Euphoric", "I - V - vi - IV in ninths, big and bright", 3, 2.0f, 4.5f, 24.0f, 20.0f, 20.4,
         {{0.0, {36, 48, 55, 59, 62, 64, 67, 74}},
          {4.0, {43, 55, 59, 62, 64, 69, 71, 76}},
          {8.0, {45, 57, 60, 64, 67, 71, 72, 79}},
          {12.0, {41, 53, 57, 60, 64, 67, 71, 76}},
          {16.0, {36, 48, 55, 59, 62, 64, 67, 76}}}},
        {"Dreamy", "Lydian colours, soft and floating", 2, 3.2f, 6.0f, 26.0f, 28.0f, 26.4,
         {{0.0, {41, 53, 57, 60, 64, 67, 71, 76}},
          {4.4, {40, 52, 59, 62, 66, 67, 71, 74}},
          {8.8, {38, 50, 57, 60, 64, 65, 69, 76}},
          {13.2, {36, 48, 55, 59, 62, 64, 66, 71}},
          {17.6, {44, 56, 60, 63, 67, 70, 72, 79}},
          {22.0, {41, 53, 57, 60, 64, 67, 71, 76}}}},
        {"Majestic", "I - bIII - bVI - bVII - I: the magic majors, wide and slow", 1, 3.5f, 7.0f, 22.0f, 20.0f, 24.4,
         {{0.0, {36, 48, 55, 59, 62, 64, 67, 71}},
          {5.0, {39, 51, 58, 62, 65, 67, 70, 74}},
          {10.0, {44, 56, 63, 67, 70, 72, 75, 79}},
          {15.0, {46, 58, 62, 65, 67, 72, 74, 77}},
          {20.0, {36, 48, 55, 59, 62, 64, 67, 74}}}},
    };
}

} // namespace

const std::vector<Progression>& buildProgressions()
{
    // A function-local static is initialised once, on the first call, and C++ makes that
    // initialisation thread-safe; the reference stays valid for the rest of the program.
    static const std::vector<Progression> table = factoryProgressions();
    return table;
}

void selectProgression(ParameterTree& parameters, EditorLink& link, int i)
{
    // A negative index clears the link's selection, asks the audio thread to stop through
    // stopRequest and removes the property, so the parameter state no longer names a progression.
    if (i < 0) {
        const juce::ScopedLock hold(parameters.treeLock);
        link.selectedProgression = -1;
        link.stopRequest = true;
        parameters.state.removeProperty(progressionProperty, nullptr);
        return;
    }

    const auto& table = buildProgressions();
    const int n = static_cast<int>(table.size());
    // Wraps any non-negative index into the table: with 13 progressions, 13 gives 0 and 27 gives
    // 1.
    i = ((i % n) + n) % n;
    {
        // The link and the state change within one hold of treeLock, so code that reads both under
        // that lock never sees them disagree.
        const juce::ScopedLock hold(parameters.treeLock);
        link.selectedProgression = i;
        parameters.state.setProperty(progressionProperty, i, nullptr);
    }

    const Progression& p = table[static_cast<size_t>(i)];
    struct Setting {
        ParameterId parameter;
        float value;
    };
    // move is a choice index kept as int and is cast so that every setting carries a float. The
    // settings are written after the lock is released, and no playback starts here.
    const Setting settings[] = {
        {"glide", p.glide}, {"move", static_cast<float>(p.move)}, {"zembrik", p.zembrik},
        {"detune", p.detune}, {"wash", p.wash},
    };
    for (const auto& [parameter, value] : settings)
        setPlainValue(parameters, parameter.text, value);
}

void selectRandomProgression(ParameterTree& parameters, EditorLink& link, juce::Random& random)
{
    const int n = static_cast<int>(buildProgressions().size());
    int pick = random.nextInt(n);
    // A repeated pick moves forward by 1 to n - 1 places modulo n, so it cannot land on the
    // selection again: with 13 progressions, selection 5 and a second draw of 11, (5 + 1 + 11) %
    // 13 gives 4. With a single progression the same one is picked again.
    if (n > 1 && pick == link.selectedProgression.load())
        pick = (pick + 1 + random.nextInt(n - 1)) % n;
    selectProgression(parameters, link, pick);
    // Raised after the selection is stored, so takeStartAndStopRequests, which reads
    // selectedProgression when it consumes this request, starts the new progression.
    link.startRequest = true;
}

} // namespace zembrik2
