// The polling tick on a real editor: what it takes from the processor and what it changes
// on the face, tick by tick.
#include "plugin/ui/editor/editor_fixture.h"

namespace {

using namespace editor_test;

using EditorTimer = EditorFixture;

// timerCallback is called directly, with no message loop, so each call is exactly one polling
// tick.
void tick(zembrik2ui::Zembrik2Editor& editor, int n = 1)
{
    for (int i = 0; i < n; ++i)
        editor.timerCallback();
}

// Key 0 in major gives C, and key 9 in minor gives A. The seventh pad repeats the first pad's
// degree and chord.
TEST_F(EditorTimer, PadsReadTheScaleDegreesAndChordNames)
{
    auto& editor = openEditor();
    setParameter("key", 0.0f);
    setParameter("minor", 0.0f);
    tick(editor);
    const char* major[]{"I", "bIII", "IV", "V", "bVI", "bVII", "I"};
    const char* majorChords[]{"Cmaj9", "Ebmaj9", "Fmaj9#11", "G6/9", "Abmaj9", "Bb6/9", "Cmaj9"};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(editor.widgets().pads[i].label, major[i]) << i;
        EXPECT_EQ(editor.widgets().pads[i].chord, majorChords[i]) << i;
    }

    setParameter("key", 9.0f);
    setParameter("minor", 1.0f);
    tick(editor);
    const char* minor[]{"i", "ii", "iv", "v", "vi", "bvii", "i"};
    const char* minorChords[]{"Am9", "Bm9", "Dm9", "Em9", "F#m9", "Gm9", "Am9"};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(editor.widgets().pads[i].label, minor[i]) << i;
        EXPECT_EQ(editor.widgets().pads[i].chord, minorChords[i]) << i;
    }
}

// activePad is an index into the seven pads, and -1 lights none of them.
TEST_F(EditorTimer, OnlyThePlayingPadIsLit)
{
    auto& editor = openEditor();
    processor->link.activePad = 3;
    tick(editor);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(editor.widgets().pads[i].active, i == 3) << i;
    processor->link.activePad = -1;
    tick(editor);
    for (const auto& pad : editor.widgets().pads)
        EXPECT_FALSE(pad.active);
}

TEST_F(EditorTimer, MeterTakesEachPeakOnceAndFalls)
{
    auto& editor = openEditor();
    processor->readouts.outputPeak[1] = 1.0f;
    tick(editor);
    EXPECT_EQ(editor.widgets().topBar.meterLevel, 1.0f);
    EXPECT_EQ(processor->readouts.outputPeak[0].load(), 0.0f);
    EXPECT_EQ(processor->readouts.outputPeak[1].load(), 0.0f) << "the peak is taken, not read";
    tick(editor);
    EXPECT_NEAR(editor.widgets().topBar.meterLevel, 0.988f, 1e-6f);
}

TEST_F(EditorTimer, TopBarShowsTheSelectedProgressionAndSound)
{
    auto& editor = openEditor();
    processor->link.selectedProgression = 0;
    tick(editor);
    EXPECT_EQ(editor.widgets().topBar.shown.selectedProgression, 0);
    EXPECT_TRUE(editor.widgets().topBar.shown.progressionTitle.isNotEmpty());
    EXPECT_EQ(editor.widgets().topBar.shown.factorySoundName, juce::String(processor->currentSound().name));
    processor->link.selectedProgression = -1;
    tick(editor);
    EXPECT_TRUE(editor.widgets().topBar.shown.progressionTitle.isEmpty());
}

// 100 records are written into ring slots i modulo capacity. After the count is published, one
// tick reads up to position 100, and voice 5's newest column shows pitch 71.
TEST_F(EditorTimer, VoiceRecordsReachTheScreen)
{
    auto& editor = openEditor();
    const auto capacity = zembrik2::Readouts::uiRingCapacity;
    for (uint32_t i = 0; i < 100; ++i) {
        auto& r = processor->readouts.uiRing[i % capacity];
        r.pitch[5] = 71.0f;
        r.level[5] = 0.7f;
        r.gate[5] = 1.0f;
    }
    std::atomic_ref<uint32_t>(processor->readouts.uiRingCount).store(100);
    tick(editor);
    const auto& state = editor.widgets().screen.state;
    EXPECT_EQ(state.ringReadPosition, 100u);
    EXPECT_FLOAT_EQ(state.pitchHistory[5][static_cast<size_t>(state.newestColumn)], 71.0f);
}

// heldNoteMask holds two 64-bit words. Bit 2 of word 1 is note 64+2 = 66. Once note 60's bit
// clears, its light falls from 1.0 to 0.65 in one tick, while note 66 stays lit.
TEST_F(EditorTimer, KeyboardLightsFollowTheHeldNotes)
{
    auto& editor = openEditor();
    processor->link.heldNoteMask[0] = 1ull << 60;
    processor->link.heldNoteMask[1] = 1ull << 2; // note 66
    tick(editor);
    EXPECT_EQ(editor.widgets().keyboard->lights[60], 1.0f);
    EXPECT_EQ(editor.widgets().keyboard->lights[66], 1.0f);
    processor->link.heldNoteMask[0] = 0;
    tick(editor);
    EXPECT_NEAR(editor.widgets().keyboard->lights[60], 0.65f, 1e-6f);
    EXPECT_EQ(editor.widgets().keyboard->lights[66], 1.0f);
}

// The first tick records move at 0. When move turns to 2 while zembrik is 0, zembrik becomes 2.5.
// When zembrik is already 0.5, a change of move keeps it.
TEST_F(EditorTimer, MovingModeGetsAMoveTimeOnlyWhenItHasNone)
{
    auto& editor = openEditor();
    setParameter("move", 0.0f);
    setParameter("zembrik", 0.0f);
    tick(editor);
    setParameter("move", 2.0f);
    tick(editor);
    EXPECT_NEAR(processor->parameters.getRawParameterValue("zembrik")->load(), 2.5f, 1e-3f);

    setParameter("zembrik", 0.5f);
    setParameter("move", 3.0f);
    tick(editor);
    EXPECT_NEAR(processor->parameters.getRawParameterValue("zembrik")->load(), 0.5f, 1e-3f);
}

// The test expects no save at ticks 1..44. Up to tick 30, the scale is unchanged or the left
// button is held. The save arrives on the 45th tick. The real modifiers are restored before the
// later ticks run.
TEST_F(EditorTimer, ScaleIsSavedOnAQuarterTickUnlessAButtonIsHeld)
{
    auto& editor = openEditor();
    tick(editor, 15);
    EXPECT_TRUE(storedSetting(zembrik2ui::uiScaleKey).isEmpty()) << "the scale did not move";

    editor.view().scale = 1.0f;
    const auto before = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    tick(editor, 15);
    juce::ModifierKeys::currentModifiers = before;
    EXPECT_TRUE(storedSetting(zembrik2ui::uiScaleKey).isEmpty()) << "a resize is in progress";

    tick(editor, 14);
    EXPECT_TRUE(storedSetting(zembrik2ui::uiScaleKey).isEmpty()) << "between quarters";
    tick(editor);
    EXPECT_EQ(storedSetting(zembrik2ui::uiScaleKey).getDoubleValue(), 1.0);
    EXPECT_EQ(editor.view().savedScale, 1.0f);
}

// arpSync 1 shows only the synced rate knob, and 0 shows only the free rate knob.
TEST_F(EditorTimer, OneArpeggiatorRateShowsAtATime)
{
    auto& editor = openEditor();
    setParameter("arpSync", 1.0f);
    tick(editor);
    EXPECT_TRUE(editor.widgets().knobs[editor.widgets().syncRateKnob]->isVisible());
    EXPECT_FALSE(editor.widgets().knobs[editor.widgets().freeRateKnob]->isVisible());
    setParameter("arpSync", 0.0f);
    tick(editor);
    EXPECT_FALSE(editor.widgets().knobs[editor.widgets().syncRateKnob]->isVisible());
    EXPECT_TRUE(editor.widgets().knobs[editor.widgets().freeRateKnob]->isVisible());
}

} // namespace
