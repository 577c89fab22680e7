// The audio callback: pads, progressions, MIDI and the output stage.
#include "plugin/processor/processor_fixture.h"

#include "support/alloc_counter.h"
#include "fx/dynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace zembrik2;
using zembrik2::test::engineHeldNotes;
using zembrik2::test::PreparedProcessor;
using zembrik2::test::setPlain;

using Played = PreparedProcessor;

// Pad 2 holds a six-note chord. Changing the key by 2 moves every held note up two semitones on
// the next block, and a request of -1 lets the pad go.
TEST_F(Played, APadSoundsWhileRequestedAndStopsWhenLetGo)
{
    processor.link.padRequest = 2;
    EXPECT_GT(play(8), 0.01f);
    EXPECT_EQ(engineHeldNotes(processor), (std::vector<int>{53, 60, 67, 69, 71, 76}));
    EXPECT_EQ(processor.link.activePad.load(), 2);

    // A new key re-voices the held pad.
    setPlain(processor, "key", 2);
    play(1);
    EXPECT_EQ(engineHeldNotes(processor), (std::vector<int>{55, 62, 69, 71, 73, 78}));

    processor.link.padRequest = -1;
    play(1);
    EXPECT_TRUE(engineHeldNotes(processor).empty());
    EXPECT_EQ(processor.link.activePad.load(), -1);
}

// Starting progression 9 while pad 3 is held takes the pad away and sounds the progression's first
// chord.
TEST_F(Played, AProgressionPlaysItsStepsInTimeAndAPadStopsIt)
{
    processor.link.padRequest = 3;
    play(1);
    processor.link.selectedProgression = 9;
    processor.link.startRequest = true;
    EXPECT_GT(play(8), 0.01f);
    EXPECT_EQ(processor.link.padRequest.load(), -1); // the start took the pad away
    EXPECT_TRUE(processor.link.progressionPlaying.load());
    EXPECT_EQ(processor.link.progressionStep.load(), 0);
    EXPECT_EQ(engineHeldNotes(processor), (std::vector<int>{38, 50, 57, 60, 64, 65, 69, 72}));

    // Step 1 falls due at 4.0 s: on the first block that starts at or after it.
    const int blocksToStep = static_cast<int>(std::ceil(4.0 * 44100.0 / blockSize));
    // After the 8 blocks already played and these, the progression has run blocksToStep blocks,
    // whose last one starts before 4.0 s. The single block after starts at blocksToStep ×
    // blockSize samples, at or after 4.0 s, and brings step 1.
    play(blocksToStep - 8);
    EXPECT_EQ(processor.link.progressionStep.load(), 0);
    play(1);
    EXPECT_EQ(processor.link.progressionStep.load(), 1);
    EXPECT_EQ(processor.link.stepProgression.load(), 9);

    // A pad request during a progression stops it, resets the step to -1 and sounds pad 0's chord
    // instead.
    processor.link.padRequest = 0;
    play(1);
    EXPECT_FALSE(processor.link.progressionPlaying.load());
    EXPECT_EQ(processor.link.progressionStep.load(), -1);
    EXPECT_EQ(engineHeldNotes(processor), (std::vector<int>{48, 55, 62, 64, 67, 71}));
}

TEST_F(Played, AProgressionPlaysOnceAndStopRequestsEndIt)
{
    processor.link.selectedProgression = 6; // "Mirror", 21 s
    processor.link.startRequest = true;
    // Two blocks past the 21 s length, the progression has ended by itself and released its notes.
    play(static_cast<int>(21.0 * 44100.0 / blockSize) + 2);
    EXPECT_FALSE(processor.link.progressionPlaying.load());
    EXPECT_TRUE(engineHeldNotes(processor).empty());

    // A second start runs the progression again, and a stop request ends it within one block.
    processor.link.startRequest = true;
    play(1);
    EXPECT_TRUE(processor.link.progressionPlaying.load());
    processor.link.stopRequest = true;
    play(1);
    EXPECT_FALSE(processor.link.progressionPlaying.load());
    EXPECT_TRUE(engineHeldNotes(processor).empty());
}

TEST_F(Played, MidiNotesFollowTheOctaveAndControllersReachTheEngine)
{
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 10);
    play(1);
    EXPECT_EQ(engineHeldNotes(processor), std::vector<int>{60});

    // The octave moves a note that is already held: 60 sounds as 72. The key leaves plain notes
    // alone.
    setPlain(processor, "octave", 1);
    play(1);
    EXPECT_EQ(engineHeldNotes(processor), std::vector<int>{72});
    setPlain(processor, "key", 5); // plain notes ignore the key
    play(1);
    EXPECT_EQ(engineHeldNotes(processor), std::vector<int>{72});

    // Sustain keeps a released note until the pedal comes up.
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 5);
    play(1);
    EXPECT_EQ(engineHeldNotes(processor), std::vector<int>{72});
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 0), 0);
    play(1);
    EXPECT_TRUE(engineHeldNotes(processor).empty());

    // A full bend up moves a voice two semitones.
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    // A full bend adds two semitones to the 72 the octave gave, so the voice is expected near 74.
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 16383), 0);
    play(10);
    EXPECT_NEAR(engine_voice_pitch(processor.engine, 0), 74.0f, 0.01f);
}

TEST_F(Played, AOneFingerChordEndsWithItsKeyWhateverTheModeIsThen)
{
    // In one-finger mode note 65 sounds the same chord as pad 2 and reports pad 2 as active.
    setPlain(processor, "oneFinger", 1);
    midi.addEvent(juce::MidiMessage::noteOn(1, 65, 0.9f), 0);
    play(1);
    EXPECT_EQ(engineHeldNotes(processor), (std::vector<int>{53, 60, 67, 69, 71, 76}));
    EXPECT_EQ(processor.link.activePad.load(), 2);

    // The mode is switched off before the key comes up, yet the note-off still ends the chord and
    // clears the one-finger note.
    setPlain(processor, "oneFinger", 0);
    midi.addEvent(juce::MidiMessage::noteOff(1, 65), 0);
    play(1);
    EXPECT_TRUE(engineHeldNotes(processor).empty());
    EXPECT_EQ(processor.link.activePad.load(), -1);
    EXPECT_EQ(processor.chords.oneFingerNote, -1);
}

TEST_F(Played, AllNotesOffEmptiesTheOneFingerChordButKeepsThePad)
{
    processor.link.padRequest = 0;
    setPlain(processor, "oneFinger", 1);
    // Note 61 is reported as out of scale with the value 1.
    midi.addEvent(juce::MidiMessage::noteOn(1, 61, 0.9f), 0);
    play(1);
    EXPECT_EQ(processor.link.oneFingerOutOfScale.load(), 1);

    // All-notes-off on channel 3 clears the one-finger chord played on channel 1 and its
    // out-of-scale flag, but pad 0 keeps its six notes.
    midi.addEvent(juce::MidiMessage::allNotesOff(3), 0);
    play(1);
    EXPECT_TRUE(processor.chords.oneFingerNotes.empty());
    EXPECT_EQ(processor.chords.oneFingerNote, -1);
    EXPECT_EQ(processor.link.oneFingerOutOfScale.load(), -1);
    EXPECT_EQ(processor.chords.lastPad, 0);
    EXPECT_EQ(processor.chords.padChordNotes.size(), 6);
}

TEST_F(Played, NotesRightAfterANumberKeyPadAreIgnoredWithTheirNoteOffs)
{
    // A note 50 ms after a number-key pad is ignored and marked; its note-off clears the mark. At
    // 150 ms the same note plays, so the window ends between the two.
    processor.link.lastPadKeyTime = juce::Time::getMillisecondCounter() - 50;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    play(1);
    EXPECT_TRUE(engineHeldNotes(processor).empty());
    EXPECT_TRUE(processor.chords.ignoredNotes.test(60));
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
    play(1);
    EXPECT_FALSE(processor.chords.ignoredNotes.test(60));

    processor.link.lastPadKeyTime = juce::Time::getMillisecondCounter() - 150;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    play(1);
    EXPECT_EQ(engineHeldNotes(processor), std::vector<int>{60});
}

TEST_F(Played, SleepsAfterEightSilentSecondsAndWakesOnTheNextNote)
{
    // The ring count rises only when the engine is rendered, so an unchanged count shows the
    // processor asleep.
    const auto rendered = [&] { return std::atomic_ref<uint32_t>(processor.readouts.uiRingCount).load(); };
    // One block past eight seconds at 44.1 kHz, so the silent count has reached eight seconds.
    const int eightSeconds = static_cast<int>(8.0 * 44100.0 / blockSize) + 1;
    play(eightSeconds);
    uint32_t before = rendered();
    play(4);
    EXPECT_EQ(rendered(), before); // asleep: the engine is not rendered
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(buffer.getMagnitude(ch, 0, blockSize), 0.0f);

    // The note at sample 100 wakes the engine within that same block.
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 100);
    before = rendered();
    play(1);
    EXPECT_GT(rendered(), before);
    EXPECT_GT(play(4), 0.01f);
}

TEST_F(Played, OutputAtItsMinimumIsExactSilenceAndRampsBack)
{
    processor.link.padRequest = 0;
    play(8);
    // -60 dB is the output's minimum and gives exact zeros once its one-block ramp down is over.
    setPlain(processor, "output", -60.0f);
    play(1); // the ramp down
    play(1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ(buffer.getSample(ch, i), 0.0f);

    // Back at 0 dB, the gain climbs linearly from 0, so the first sample of the block is near
    // silence.
    setPlain(processor, "output", 0.0f);
    play(1);
    // Linear from 0 to 1 over the block.
    EXPECT_LT(std::abs(buffer.getSample(0, 0)), 0.01f);
    EXPECT_GT(play(1), 0.01f);
}

TEST_F(Played, TheEngineGainFadesSmoothlyAndAGainThatIsNotANumberIsIgnored)
{
    processor.link.padRequest = 0;
    play(8);
    // At 0.002 of the way per sample the fade takes 500 samples, which is why the first block is
    // still audible and later blocks fall under 0.001.
    processor.rack.engineGain = 0.0f;
    EXPECT_GT(play(1), 0.01f); // 0.002 of the way per sample: still audible in the first block
    play(40);
    EXPECT_LT(play(1), 0.001f);

    // A NaN gain is read as unity: the pad sounds, and no sample becomes NaN or infinite.
    processor.rack.engineGain = std::numeric_limits<float>::quiet_NaN();
    float loudest = 0.0f;
    for (int block = 0; block < 40; ++block) {
        loudest = std::max(loudest, play(1));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
    }
    EXPECT_GT(loudest, 0.01f); // read as unity gain
}

TEST_F(Played, EightVoicesWithEveryEffectAtItsMaximumStayUnderTheCeiling)
{
    // 1000 lies above each range, so each effect sits at its top.
    for (const char* id : {"chorus", "chorusDepth", "delayMix", "delayPingPong", "space", "spaceSize", "sub",
                           "width", "wash"})
        setPlain(processor, id, 1000.0f); // the top of each range
    setPlain(processor, "delayFeedback", 0.9f);
    setPlain(processor, "detune", 80.0f);
    setPlain(processor, "sound", 9); // the loudest factory voice level
    // Eight notes, 40 to 82 six semitones apart, so eight voices sound together.
    for (int note = 40; note < 88; note += 6)
        midi.addEvent(juce::MidiMessage::noteOn(1, note, 1.0f), 0);
    float loudest = 0.0f;
    for (int block = 0; block < 200; ++block)
        loudest = std::max(loudest, play(1));
    EXPECT_GT(loudest, 0.1f);
    // Over 200 blocks the output must be loud but never above the dynamics ceiling.
    EXPECT_LE(loudest, zembrik::dsp::kDynamicsCeiling);
}

TEST_F(Played, NoAllocationOnceRunningWithPadsProgressionsAndEffects)
{
    for (const char* id : {"chorus", "delayMix", "space", "arpOn"})
        setPlain(processor, id, 0.5f);
    processor.link.padRequest = 1;
    // The host's buffer and the on-screen keyboard's queue have their room before the count.
    midi.ensureSize(1024);
    processor.keyboardState.noteOn(1, 70, 0.5f);
    processor.keyboardState.noteOff(1, 70, 0.0f);
    play(2);

    zembrik::test::AllocationScope scope;
    for (int round = 0; round < 4; ++round) {
        // The rounds cover pads 0 to 3, notes 60 to 63, progressions 0 to 3, effect switches 0 to
        // 2 toggled, both sources and room sizes 0 to 0.75.
        processor.link.padRequest = round % 7;
        midi.addEvent(juce::MidiMessage::noteOn(1, 60 + round, 1.0f), 3);
        midi.addEvent(juce::MidiMessage::noteOff(1, 60 + round), 300);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 64), 100);
        play(3);
        processor.link.selectedProgression = round;
        processor.link.startRequest = true;
        play(3);
        processor.keyboardState.noteOn(1, 70, 0.5f);
        play(1);
        processor.keyboardState.noteOff(1, 70, 0.0f);
        setPlain(processor, "oneFinger", static_cast<float>(round % 2));
        // Switches that fade and a room that glides.
        processor.rack.builtinOn[static_cast<size_t>(round % 3)] = round % 2 != 0;
        setPlain(processor, "source", static_cast<float>(round % 2));
        setPlain(processor, "spaceSize", 0.25f * static_cast<float>(round));
        play(1);
    }
    EXPECT_EQ(scope.count(), 0u);
}

// Every kind of MIDI a host may send, notes with numbers a data byte can carry but MIDI has
// not, and system-exclusive messages long and short: nothing throws, nothing is allocated, and
// the notes outside 0..127 play nothing.
TEST_F(Played, AnyMidiPlaysWithoutAllocatingAndNotesOutsideTheRangeAreIgnored)
{
    // Only the first two bytes are set and the rest are zero; the system-exclusive messages below
    // take their data from the byte after 0xf0.
    const juce::uint8 longSysex[300] = {0xf0, 0x7e};
    // Data bytes of 200, 128 and 255 give note numbers outside 0 to 127; a 0x90 with velocity 0 is
    // a note-off by MIDI convention.
    std::vector<juce::MidiMessage> messages = {
        juce::MidiMessage(0x90, 200, 100), juce::MidiMessage(0x90, 128, 100), juce::MidiMessage(0x80, 200, 0),
        juce::MidiMessage(0x90, 255, 0),  juce::MidiMessage(0xa0, 200, 50),  juce::MidiMessage(0xb0, 200, 127),
        juce::MidiMessage::createSysExMessage(longSysex + 1, 298),
        juce::MidiMessage::createSysExMessage(longSysex + 1, 2),
        juce::MidiMessage::channelPressureChange(2, 90), juce::MidiMessage::aftertouchChange(3, 60, 70),
        juce::MidiMessage::programChange(1, 5), juce::MidiMessage::pitchWheel(1, 12000),
        juce::MidiMessage::controllerEvent(1, 1, 100), juce::MidiMessage::controllerEvent(1, 64, 127),
        juce::MidiMessage::controllerEvent(1, 64, 0), juce::MidiMessage::midiClock(),
        juce::MidiMessage::midiStart(), juce::MidiMessage::midiStop(), juce::MidiMessage::songPositionPointer(64),
        juce::MidiMessage::quarterFrame(1, 2), juce::MidiMessage(0xf6), juce::MidiMessage(0xfe),
        juce::MidiMessage::allNotesOff(1),
    };
    // Room for every event of every round is reserved before counting starts.
    midi.ensureSize(8192);
    // The 23 messages sit 20 samples apart, so the last one falls at sample 440.
    const auto send = [&] {
        for (size_t i = 0; i < messages.size(); ++i)
            midi.addEvent(messages[i], static_cast<int>(i * 20));
    };
    for (const bool oneFinger : {false, true}) {
        setPlain(processor, "oneFinger", oneFinger ? 1.0f : 0.0f);
        // In each mode one send and two blocks run before the count, so any first-use work happens
        // outside it.
        send();
        play(2);

        zembrik::test::AllocationScope scope;
        for (int round = 0; round < 3; ++round) {
            send();
            play(1);
        }
        EXPECT_EQ(scope.count(), 0u) << "one-finger " << oneFinger;
        // None of the out-of-range notes is held, either by the engine or in the chord state.
        EXPECT_TRUE(engineHeldNotes(processor).empty()) << "one-finger " << oneFinger;
        EXPECT_TRUE(processor.chords.heldNotes.none());
        EXPECT_EQ(processor.chords.oneFingerNote, -1);
    }

    // A note in the range plays as before.
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    // A valid note afterwards still sounds, so the bad input left the note path working.
    play(2);
    EXPECT_FALSE(engineHeldNotes(processor).empty());
}

// A play head at a fixed tempo and position.
struct FixedPlayHead : juce::AudioPlayHead {
    double bpm = 90.0;
    double ppq = 4.0;
    bool playing = true;
    // Each call reports the same tempo and position, so any advance of the processor's clock comes
    // from the processor itself.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm);
        info.setPpqPosition(ppq);
        info.setIsPlaying(playing);
        return info;
    }
};

// At 90 bpm a 480-sample block covers 480 × 1.5 / rate beats: about 0.98 at 44.1 kHz and 0.45 at
// 96 kHz. The clocks end the block that far past the host's position of 4.
TEST(PlayedWithAHost, TempoAndSongPositionFollowTheHostAtEveryRate)
{
    for (const double rate : {44100.0, 96000.0}) {
        Zembrik2Processor processor;
        zembrik2::test::prepare(processor, rate, 480);
        FixedPlayHead head;
        processor.setPlayHead(&head);
        juce::AudioBuffer<float> buffer(2, 480);
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        EXPECT_EQ(processor.clocks.tempo, 90.0);
        EXPECT_NEAR(processor.clocks.beatPosition, 4.0 + 480 * 90.0 / 60.0 / rate, 1e-9) << rate;
        EXPECT_NEAR(processor.clocks.arpSyncPosition, 4.0 + 480 * 90.0 / 60.0 / rate, 1e-9) << rate;

        // Stopped, the clock runs on from where it is.
        head.playing = false;
        const double before = processor.clocks.beatPosition;
        processor.processBlock(buffer, midi);
        EXPECT_NEAR(processor.clocks.beatPosition, before + 480 * 90.0 / 60.0 / rate, 1e-9);
        processor.setPlayHead(nullptr);
    }
}

TEST(PlayedWithAHost, ATempoOrPositionThatIsNotANumberIsIgnored)
{
    Zembrik2Processor processor;
    zembrik2::test::prepare(processor, 48000.0, 256);
    FixedPlayHead head;
    // A NaN tempo and an infinite position: the tempo falls back to 120, the position stays
    // finite, and the pad through the delay still sounds with finite samples.
    head.bpm = std::numeric_limits<double>::quiet_NaN();
    head.ppq = std::numeric_limits<double>::infinity();
    processor.setPlayHead(&head);
    setPlain(processor, "delayMix", 0.5f);
    processor.link.padRequest = 0;
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    float loudest = 0.0f;
    for (int block = 0; block < 20; ++block) {
        processor.processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
        loudest = std::max(loudest, buffer.getMagnitude(0, 256));
    }
    EXPECT_EQ(processor.clocks.tempo, 120.0);
    EXPECT_TRUE(std::isfinite(processor.clocks.beatPosition));
    EXPECT_GT(loudest, 0.01f);
    processor.setPlayHead(nullptr);
}

} // namespace
