// Pad chords, one-finger chords and progression steps as the engine receives them.
#include "processor/chords/ChordLogic.h"
#include "processor/chords/Progressions.h"
#include "processor/Zembrik2Processor.h"

#include "support/alloc_counter.h"
#include "plugin/processor/processor_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace zembrik2;

using zembrik2::test::engineHeldNotes;
using zembrik2::test::PreparedProcessor;
using zembrik2::test::setPlain;

std::vector<int> toVector(const NoteList& notes) { return {notes.begin(), notes.end()}; }

// Each case calls chordNotes and compares the whole list; the low and high cases show that notes
// are clamped into 0..127. For example, octave -5 moves pad 0's 48, 55, 62, 64, 67, 71 down 60
// semitones to -12, -5, 2, 4, 7, 11, and the first two clamp to 0.
TEST(ChordNotes, PadChordsOfKeyOctaveAndScale)
{
    struct Case {
        int pad, key, octave;
        bool minor;
        std::vector<int> notes;
    };
    // The key 9 row is pad 0's chord shifted down three semitones (48 to 45). Pads 7 and -1 fall
    // outside the table and give an empty list.
    const std::vector<Case> cases{
        {0, 0, 0, false, {48, 55, 62, 64, 67, 71}},
        {6, 0, 0, false, {48, 67, 74, 76, 79, 83}},
        {0, 9, 0, false, {45, 52, 59, 61, 64, 68}}, // A sits below C
        {1, 0, 0, true, {50, 57, 64, 65, 69, 72}},
        {2, 0, 0, false, {53, 60, 67, 69, 71, 76}},
        {5, 2, 1, false, {72, 79, 86, 88, 93, 96}},
        {4, 8, -2, true, {41, 48, 55, 56, 60, 63}},
        {0, 0, 7, false, {127, 127, 127, 127, 127, 127}}, // the top of the MIDI range
        {0, 0, -5, false, {0, 0, 2, 4, 7, 11}},
        {7, 0, 0, false, {}},
        {-1, 0, 0, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toVector(chordNotes(c.pad, c.key, c.octave, c.minor)), c.notes)
            << "pad " << c.pad << " key " << c.key << " octave " << c.octave << " minor " << c.minor;
}

// Each case sets key, scale and octave, then plays one key. It checks the chord, the active pad
// (-1 for none) and the out-of-scale semitone (-1 for none).
TEST_F(PreparedProcessor, OneFingerKeysChooseTheirChord)
{
    struct Case {
        int key;
        bool minor;
        int octave;
        int note;
        int pad;
        int outOfScale;
        std::vector<int> notes;
    };
    // Note 72 is an octave above 60, so it gives pad 0's chord raised by 12. Note 61 gives pad 0's
    // chord raised by one semitone, with no pad lit.
    const std::vector<Case> cases{
        {0, false, 0, 60, 0, -1, {48, 55, 62, 64, 67, 71}},
        {0, false, 0, 62, 6, -1, {48, 67, 74, 76, 79, 83}},
        {0, false, 0, 61, -1, 1, {49, 56, 63, 65, 68, 72}},
        {0, false, 0, 59, -1, 11, {47, 54, 61, 63, 66, 70}}, // B one octave down
        {0, false, 0, 72, 0, -1, {60, 67, 74, 76, 79, 83}},
        {0, true, 0, 63, 6, -1, {48, 67, 74, 75, 79, 82}},
        {0, true, 0, 68, -1, 8, {56, 63, 70, 71, 75, 78}},
        {2, false, 0, 69, 3, -1, {57, 64, 71, 73, 78, 81}},
        {0, false, 2, 127, 3, -1, {127, 127, 127, 127, 127, 127}},
    };
    // Nothing is reset between cases, so each chord replaces the one the case before it left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        setPlain(processor, "key", static_cast<float>(c.key));
        setPlain(processor, "minor", c.minor ? 1.0f : 0.0f);
        setPlain(processor, "octave", static_cast<float>(c.octave));
        playOneFingerChord(processor.chordPlayer(), c.note);
        EXPECT_EQ(toVector(processor.chords.oneFingerNotes), c.notes);
        EXPECT_EQ(processor.link.activePad.load(), c.pad);
        EXPECT_EQ(processor.link.oneFingerOutOfScale.load(), c.outOfScale);
    }
    // At the top every note clamps to 127: the engine holds that single note.
    EXPECT_EQ(engineHeldNotes(processor), std::vector<int>{127});
}

// Marking 40 as held and mapping it to itself makes it look like a key played directly. The new
// chord must then release it and clear both records.
TEST_F(PreparedProcessor, AChordReplacesTheOldOneAndSilencesDirectKeys)
{
    // A key played directly on the MIDI keyboard.
    processor.chords.heldNotes.set(40);
    processor.chords.noteMap[40] = 40;
    engine_note_on(processor.engine, 40, 0.8f);

    playPadChord(processor.chordPlayer(), 0, processor.chords.padChordNotes);
    EXPECT_EQ(engineHeldNotes(processor), (std::vector<int>{48, 55, 62, 64, 67, 71}));
    EXPECT_FALSE(processor.chords.heldNotes.any());
    EXPECT_EQ(processor.chords.noteMap[40], -1);
    EXPECT_EQ(processor.link.activePad.load(), 0);

    // A note the engine holds that no chord source owns is released too.
    engine_note_on(processor.engine, 90, 0.8f);
    // The stray 90 and pad 0's notes are gone. Only pad 6's chord is held.
    playPadChord(processor.chordPlayer(), 6, processor.chords.padChordNotes);
    EXPECT_EQ(engineHeldNotes(processor), (std::vector<int>{48, 67, 74, 76, 79, 83}));
    EXPECT_EQ(toVector(processor.chords.padChordNotes), (std::vector<int>{48, 67, 74, 76, 79, 83}));

    // An invalid pad empties that source's chord.
    playPadChord(processor.chordPlayer(), 9, processor.chords.padChordNotes);
    // Pad 9 gives no notes, yet activePad still records 9.
    EXPECT_TRUE(engineHeldNotes(processor).empty());
    EXPECT_EQ(processor.link.activePad.load(), 9);
}

TEST_F(PreparedProcessor, NotesSharedByTwoChordsAreStruckAgainSoEveryVoiceMoves)
{
    // The long glide keeps the voices audibly in motion two blocks after the change, so targets
    // and current pitches differ.
    setPlain(processor, "glide", 2.0f);
    playPadChord(processor.chordPlayer(), 0, processor.chords.padChordNotes);
    // Twenty blocks let pad 0's voices settle on their notes before the change.
    play(20);

    // Pad 6 shares 48 and 67 with pad 0. Struck again, 67 is a new note of the chord, so the
    // voices move together in order (the voice on 67 glides up to 79) instead of one voice
    // staying on 67 while the others jump around it.
    playPadChord(processor.chordPlayer(), 6, processor.chords.padChordNotes);
    play(2);
    // These are targets by voice index, in rising order, matching pad 6's chord.
    const std::vector<float> targets{48, 67, 74, 76, 79, 83};
    for (int v = 0; v < 6; ++v)
        EXPECT_EQ(engine_voice_target_pitch(processor.engine, v), targets[static_cast<size_t>(v)]) << "voice " << v;
    // Voice 4 targets 79 but has barely left 67 after two blocks.
    EXPECT_NEAR(engine_voice_pitch(processor.engine, 4), 67.0f, 0.5f); // still on its way
}

TEST_F(PreparedProcessor, ChordSourcesKeepEachOthersNotes)
{
    // Progression 0 is chosen directly, without the parameter path, so that only the step logic is
    // exercised.
    processor.chords.playingProgression = 0;
    playProgressionStep(processor.chordPlayer(), 0);
    const std::vector<int> step{45, 52, 57, 61, 64, 68, 71, 76};
    EXPECT_EQ(toVector(processor.chords.progressionNotes), step);

    const int padBefore = processor.link.activePad.load();
    // Replaying the step leaves the active pad unchanged.
    playProgressionStep(processor.chordPlayer(), 0);
    EXPECT_EQ(processor.link.activePad.load(), padBefore); // steps leave the pad alone

    // The pad chord is added beside the progression's notes rather than replacing them.
    playPadChord(processor.chordPlayer(), 1, processor.chords.padChordNotes);
    std::vector<int> expected = step;
    for (const int n : {51, 58, 65, 67, 70, 74})
        expected.push_back(n);
    std::sort(expected.begin(), expected.end());
    // The expected list is sorted with repeats removed, so a pitch in both chords is expected
    // once.
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(engineHeldNotes(processor), expected);
}

TEST_F(PreparedProcessor, ProgressionStepsShiftByOctaveAndOnlyReleaseOutsideTheProgression)
{
    processor.chords.playingProgression = 8;
    setPlain(processor, "octave", -1.0f);
    // At octave -1, step 16 of progression 8 comes out as shown. Step 17 lies past its end.
    playProgressionStep(processor.chordPlayer(), 16);
    EXPECT_EQ(toVector(processor.chords.progressionNotes), (std::vector<int>{38, 45, 50, 54, 57, 61, 74}));

    playProgressionStep(processor.chordPlayer(), 17); // past the last step
    EXPECT_TRUE(processor.chords.progressionNotes.empty());
    EXPECT_TRUE(engineHeldNotes(processor).empty());

    // Step 0 is played first so that the next call has notes to release.
    playProgressionStep(processor.chordPlayer(), 0);
    processor.chords.playingProgression = -1;
    // With no progression chosen, a step releases what the last one held and plays nothing.
    playProgressionStep(processor.chordPlayer(), 0); // nothing plays
    EXPECT_TRUE(engineHeldNotes(processor).empty());
}

TEST_F(PreparedProcessor, ChordLogicNeverAllocates)
{
    // The table is built before the scope opens, so building it is not counted as an allocation.
    buildProgressions();
    processor.chords.playingProgression = 8;
    zembrik::test::AllocationScope scope;
    // Three rounds over every pad, one-finger keys 40 to 87 in threes, and steps 0 to 17 (the last
    // past the end) must cost no heap allocation.
    for (int round = 0; round < 3; ++round) {
        for (int pad = 0; pad < 7; ++pad)
            playPadChord(processor.chordPlayer(), pad, processor.chords.padChordNotes);
        for (int note = 40; note < 90; note += 3)
            playOneFingerChord(processor.chordPlayer(), note);
        for (int step = 0; step < 18; ++step)
            playProgressionStep(processor.chordPlayer(), step);
    }
    EXPECT_EQ(scope.count(), 0u);
}

} // namespace
