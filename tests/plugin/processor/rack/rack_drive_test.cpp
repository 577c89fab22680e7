// Driving a hosted instrument from the engine's voices, checked as the exact MIDI bytes the
// slot gathers, and rendered through the sine test instrument.
#include "processor/rack/InstrumentSlot.h"
#include "processor/rack/PluginLoading.h"
#include "plugin/processor/rack/rack_test_plugins.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zembrik2;

// One MIDI message as the slot gathered it; the defaulted equality compares position and bytes,
// and comparing vectors of these also checks their order.
struct Event {
    int position;
    std::vector<uint8_t> bytes;
    bool operator==(const Event&) const = default;
};

// Prints the bytes in hex so a failed comparison shows status bytes such as e1 or 91 readably.
std::ostream& operator<<(std::ostream& out, const Event& e)
{
    out << "@" << e.position << ":";
    for (auto b : e.bytes)
        out << " " << std::hex << static_cast<int>(b) << std::dec;
    return out;
}

using Events = std::vector<Event>;

Events eventsOf(const juce::MidiBuffer& buffer)
{
    Events events;
    for (const auto m : buffer)
        events.push_back({m.samplePosition, std::vector<uint8_t>(m.data, m.data + m.numBytes)});
    return events;
}

// Builds a registered parameter number message on a 1-based channel, so channel 1 gives status
// 0xB0: controllers 101 and 100 select the parameter, 6 carries the data and 38 its low part,
// always 0 here.
Events rpn(int position, int channel, int parameter, int data)
{
    const auto status = static_cast<uint8_t>(0xB0 + channel - 1);
    return {{position, {status, 101, 0}},
            {position, {status, 100, static_cast<uint8_t>(parameter)}},
            {position, {status, 6, static_cast<uint8_t>(data)}},
            {position, {status, 38, 0}}};
}

Events operator+(Events a, const Events& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The per-note set-up: eight member channels, then a bend range of 48 on channels 1 to 9.
Events perNoteSetup(int position)
{
    Events setup = rpn(position, 1, 6, 8);
    for (int channel = 1; channel <= 9; ++channel)
        setup = setup + rpn(position, channel, 0, 48);
    return setup;
}

VoiceSnapshot sounding(float pitch, float target, uint32_t generation)
{
    return {true, pitch, target, generation};
}

struct DriveFixture : ::testing::Test {
    InstrumentSlot slot;
    VoiceSnapshots voices{};

    void mode(bool perNote, bool bends, float range)
    {
        slot.perNote = perNote;
        slot.bends = bends;
        slot.range = range;
    }

    // Returns one buffer's events and then clears every buffer, so each call sees only what that
    // call produced; in per-note mode all voices write to buffer 0.
    Events drive(int position = 0, int buffer = 0)
    {
        slot.driveVoices(voices, position);
        auto events = eventsOf(slot.voiceMidi[static_cast<size_t>(buffer)]);
        for (auto& b : slot.voiceMidi)
            b.clear();
        return events;
    }
};

// The bend is 8192 plus (pitch minus note) over range times 8192, rounded and clamped to 0 to
// 16383: 64 against 60 with range 48 gives 8192 + 682.67, so 8875, while 108 gives 16384 and is
// clamped.
TEST(PitchBendValue, FollowsThe14BitFormulaAndClamps)
{
    const struct {
        double pitch;
        int note;
        double range;
        int bend;
    } cases[] = {
        {60.0, 60, 48.0, 8192},  {64.0, 60, 48.0, 8875},  {60.0, 64, 48.0, 7509},
        {61.0, 60, 2.0, 12288},  {59.0, 60, 2.0, 4096},   {108.0, 60, 48.0, 16383},
        {12.0, 60, 48.0, 0},     {109.0, 60, 48.0, 16383}, {11.0, 60, 48.0, 0},
        {60.0 + 0.5 * 48.0 / 8192.0, 60, 48.0, 8193}, // a half rounds away from zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(pitchBendValue(c.pitch, c.note, c.range), c.bend)
            << c.pitch << " against " << c.note << " range " << c.range;
}

// Voice 0 plays on channel 2 (e1, 91): the note is the rounded target 64, and the bend 7509 is
// pitch 60 against it, sent as low 7 bits 0x55 then high 7 bits 0x3A; the set-up comes first
// because nothing was on.
TEST_F(DriveFixture, AStartingVoiceGetsTheSetupItsBendAndItsNote)
{
    mode(true, true, 48.0f);
    voices[0] = sounding(60.0f, 64.0f, 1);
    EXPECT_EQ(drive(5), (perNoteSetup(5) + Events{{5, {0xE1, 0x55, 0x3A}}, {5, {0x91, 64, 100}}}));
    EXPECT_TRUE(slot.voices[0].on);
    EXPECT_EQ(slot.voices[0].bend, 7509);

    // The target moves to 65: still in range, so the bend follows against note 64.
    voices[0] = sounding(64.5f, 65.0f, 1);
    // 64.5 against 64 is 8192 + 85.33, so 8277, bytes 0x55 and 0x40; no note message, since 65 is
    // within 48 of 64.
    EXPECT_EQ(drive(9), (Events{{9, {0xE1, 0x55, 0x40}}}));
    EXPECT_EQ(drive(10), Events{}) << "an unchanged bend is not sent again";
}

// Voice 2 plays on channel 4; the note stays 60 while the bend rises with the pitch, because a
// target 4 semitones away is inside the range of 48.
TEST_F(DriveFixture, AGlideWithinTheRangeKeepsOneNoteAndBends)
{
    mode(true, true, 48.0f);
    voices[2] = sounding(60.0f, 60.0f, 7);
    EXPECT_EQ(drive(0), (perNoteSetup(0) + Events{{0, {0xE3, 0, 64}}, {0, {0x93, 60, 100}}}));
    voices[2] = sounding(62.0f, 64.0f, 7);
    EXPECT_EQ(drive(32), (Events{{32, {0xE3, 0x55, 0x42}}})); // 8533
    voices[2] = sounding(64.0f, 64.0f, 7);
    EXPECT_EQ(drive(64), (Events{{64, {0xE3, 0x2B, 0x45}}})); // 8875
}

// With a range of 2, a target 4 away ends the note, centres the bend (0, 64 is 8192) and starts
// the new note at once, marking it straight.
TEST_F(DriveFixture, ATargetBeyondTheRangeRetriggersAndStartsStraight)
{
    mode(true, true, 2.0f);
    voices[0] = sounding(60.0f, 60.0f, 1);
    drive();
    voices[0] = sounding(60.0f, 64.0f, 1);
    EXPECT_EQ(drive(3), (Events{{3, {0x81, 60, 0}}, {3, {0xE1, 0, 64}}, {3, {0x91, 64, 100}}}));
    EXPECT_TRUE(slot.voices[0].straight);
    voices[0] = sounding(62.0f, 64.0f, 1);
    EXPECT_EQ(drive(4), Events{}) << "a straight note is never bent";
    voices[0] = sounding(63.0f, 65.0f, 1);
    EXPECT_EQ(drive(5), (Events{{5, {0x81, 64, 0}}, {5, {0xE1, 0, 64}}, {5, {0x91, 65, 100}}}))
        << "a straight note is retriggered on any change of its note";
}

// Voice 1 moves only 3 semitones, well within range, yet its new generation forces note off,
// centre bend and note on; no set-up comes before it while voice 0 is still on.
TEST_F(DriveFixture, ANewGenerationRetriggersAndSetupWaitsForSilence)
{
    mode(true, true, 48.0f);
    voices[0] = sounding(60.0f, 60.0f, 1);
    voices[1] = sounding(64.0f, 64.0f, 1);
    drive();
    voices[1] = sounding(67.0f, 67.0f, 2);
    EXPECT_EQ(drive(8), (Events{{8, {0x82, 64, 0}}, {8, {0xE2, 0, 64}}, {8, {0x92, 67, 100}}}));

    voices[0].sounding = false;
    voices[1].sounding = false;
    EXPECT_EQ(drive(9), (Events{{9, {0x81, 60, 0}}, {9, {0x82, 67, 0}}}));
    // With every note off, the next starting voice gets the full set-up again before its bend and
    // note.
    voices[3] = sounding(50.0f, 50.0f, 4);
    EXPECT_EQ(drive(10), (perNoteSetup(10) + Events{{10, {0xE4, 0, 64}}, {10, {0x94, 50, 100}}}));
}

// Without bends there is no set-up and no bend; each voice plays on channel 1 and is retriggered
// only when its rounded target changes, as 61.0 does here.
TEST_F(DriveFixture, APluginThatDoesNotBendGetsChannelOneNotesOnly)
{
    mode(true, false, 48.0f);
    voices[0] = sounding(60.0f, 60.0f, 1);
    voices[5] = sounding(64.0f, 64.0f, 1);
    EXPECT_EQ(drive(0), (Events{{0, {0x90, 60, 100}}, {0, {0x90, 64, 100}}}));
    voices[0] = sounding(60.2f, 60.4f, 1);
    EXPECT_EQ(drive(1), Events{}) << "the rounded target did not change";
    voices[0] = sounding(60.5f, 61.0f, 1);
    EXPECT_EQ(drive(2), (Events{{2, {0x80, 60, 0}}, {2, {0x90, 61, 100}}}));
}

// Target 130.4 clamps to note 127 and is bent by 3.4 of 48, giving 8772; target -3 clamps to note
// 0, bent by -3, giving 7680. The last four events skip the set-up.
TEST_F(DriveFixture, TargetsAndBendsStayInTheMidiRange)
{
    mode(true, true, 48.0f);
    voices[0] = sounding(130.4f, 130.4f, 1);
    voices[1] = sounding(-3.0f, -3.0f, 1);
    const Events events = drive();
    const Events notes(events.end() - 4, events.end());
    // Notes 127 and 0, bent towards the pitches beyond them: 8772 and 7680.
    EXPECT_EQ(notes, (Events{{0, {0xE1, 0x44, 0x44}}, {0, {0x91, 127, 100}}, {0, {0xE2, 0, 0x3C}}, {0, {0x92, 0, 100}}}));

    slot.voices = {};
    voices = {};
    voices[0] = sounding(60.0f, 60.0f, 1);
    drive();
    // Target 61 keeps note 60, so pitch 110 is 50 semitones above it, beyond the range, and clamps
    // to 16383; pitch 10 likewise clamps to 0.
    voices[0] = sounding(110.0f, 61.0f, 1);
    EXPECT_EQ(drive(), (Events{{0, {0xE1, 0x7F, 0x7F}}}));
    voices[0] = sounding(10.0f, 59.0f, 1);
    EXPECT_EQ(drive(), (Events{{0, {0xE1, 0, 0}}}));
}

// Without per-note mode each voice writes to its own buffer on channel 1, preceded only by the
// bend-range message; sendSetup writes that same message to every buffer.
TEST_F(DriveFixture, MultiModeSendsEveryVoiceOnChannelOneOfItsOwnBuffer)
{
    mode(false, true, 48.0f);
    for (int i = 0; i < rackVoiceCount; ++i)
        voices[static_cast<size_t>(i)] = sounding(60.0f + i, 60.0f + i, 1);
    slot.driveVoices(voices, 4);
    for (int i = 0; i < rackVoiceCount; ++i) {
        const auto note = static_cast<uint8_t>(60 + i);
        const Events expected = rpn(4, 1, 0, 48) + Events{{4, {0xE0, 0, 64}}, {4, {0x90, note, 100}}};
        EXPECT_EQ(eventsOf(slot.voiceMidi[static_cast<size_t>(i)]), expected) << "voice " << i;
    }

    for (auto& b : slot.voiceMidi)
        b.clear();
    slot.sendSetup(0);
    for (const auto& buffer : slot.voiceMidi)
        EXPECT_EQ(eventsOf(buffer), rpn(0, 1, 0, 48));
}

// releaseVoices writes note offs for the voices that are on into buffer 0, here on channels 2 and
// 8, and clears only their on flag, keeping note and generation.
TEST_F(DriveFixture, ReleaseEndsTheSoundingNotesAndKeepsTheirState)
{
    mode(true, true, 48.0f);
    voices[0] = sounding(60.0f, 60.0f, 1);
    voices[6] = sounding(72.0f, 72.0f, 3);
    drive();
    slot.releaseVoices();
    EXPECT_EQ(eventsOf(slot.voiceMidi[0]), (Events{{0, {0x81, 60, 0}}, {0, {0x87, 72, 0}}}));
    EXPECT_FALSE(slot.voices[6].on);
    EXPECT_EQ(slot.voices[6].note, 72);
    EXPECT_EQ(slot.voices[6].generation, 3u);
}

// Rendering through the sine instrument.
struct RenderFixture : ::testing::Test {
    InstrumentSlot slot;
    VoiceSnapshots voices{};

    void SetUp() override
    {
        juce::String error;
        slot.load(error, racktest::sineRef(), 48000.0, 512);
        ASSERT_TRUE(error.isEmpty()) << error;
    }

    std::vector<float> render(int numSamples)
    {
        std::vector<float> left(static_cast<size_t>(numSamples)), right = left;
        slot.render(left.data(), right.data(), numSamples, nullptr);
        return left;
    }
};

// Counts sign changes between neighbours; a sample of exactly zero counts as non-negative.
int zeroCrossings(const std::vector<float>& x)
{
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
        crossings += (x[i - 1] < 0.0f) != (x[i] < 0.0f);
    return crossings;
}

// With chunks of 16, an event at offset 20 arrives in the second chunk at its position 4, so
// output stays zero through sample 20, where the sine starts at zero, and moves at 21; rendering
// also empties the gathered MIDI.
TEST_F(RenderFixture, EventsReachTheirChunkAtTheirOffset)
{
    slot.prepare(48000.0, 16);
    voices[0] = sounding(69.0f, 69.0f, 1);
    slot.driveVoices(voices, 20);
    const auto left = render(40);
    for (int i = 0; i <= 20; ++i)
        EXPECT_EQ(left[static_cast<size_t>(i)], 0.0f) << i;
    EXPECT_NE(left[21], 0.0f);
    for (const auto& buffer : slot.voiceMidi)
        EXPECT_TRUE(buffer.isEmpty());
}

TEST_F(RenderFixture, AReprepareReachesThePlugin)
{
    slot.prepare(96000.0, 512);
    voices[0] = sounding(69.0f, 69.0f, 1);
    slot.driveVoices(voices, 0);
    // Note 69 is 440 Hz, and 0.1 s at 96 kHz holds 44 periods, so 88 crossings only if the plug-in
    // was told the new rate.
    const int crossings = zeroCrossings(render(9600)); // 0.1 s of 440 Hz: 88 crossings
    EXPECT_NEAR(crossings, 88, 2);
}

// Five instances serve all voices: voices 5 to 7 still gather MIDI, but rendering clears it
// without sound, so five in-phase sines of peak 0.2 sum to about 1.
TEST_F(RenderFixture, AFiveInstanceMultiSlotDropsVoicesFiveToSeven)
{
    PluginInstances list;
    juce::String error;
    for (int i = 0; i < 5; ++i) {
        list.push_back(createPlugin(slot.formatManager, error, slot.description, 48000.0, 512));
        ASSERT_NE(list.back(), nullptr) << error;
        list.back()->prepareToPlay(48000.0, 512);
    }
    slot.setInstances(std::move(list), false);
    slot.bends = true;
    for (int i = 0; i < rackVoiceCount; ++i)
        voices[static_cast<size_t>(i)] = sounding(60.0f, 60.0f, 1);
    slot.driveVoices(voices, 0);
    for (int i = 5; i < rackVoiceCount; ++i)
        EXPECT_FALSE(slot.voiceMidi[static_cast<size_t>(i)].isEmpty());

    const auto left = render(4800);
    for (const auto& buffer : slot.voiceMidi)
        EXPECT_TRUE(buffer.isEmpty());
    // Five instances of one sine in phase: five times one sine's peak of 0.2.
    const float peak = *std::max_element(left.begin(), left.end());
    EXPECT_NEAR(peak, 1.0f, 0.01f);
}

} // namespace
