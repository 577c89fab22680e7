// Which controls are greyed out and disabled for the current settings, and the callbacks of
// pads, buttons, the key display and the nudge of a parameter.
#include "plugin/ui/editor/editor_fixture.h"

#include "ui/editor/EditorRules.h"
#include "ui/kit/KnobTable.h"
#include "plugin/ui/face/widget_support.h"

#include <set>

namespace {

using namespace editor_test;
using zembrik2ui::disabledKnobs;
using zembrik2ui::EnablementInputs;

// Turns the flag array from disabledKnobs into the set of knob indices that are off, so each case
// compares as a set and a failure prints the exact indices.
std::set<int> offSet(const EnablementInputs& in)
{
    std::set<int> off;
    const auto flags = disabledKnobs(in);
    for (int i = 0; i < zembrik2ui::knobCount; ++i)
        if (flags[(size_t) i])
            off.insert(i);
    return off;
}

// Everything audible: glide, vibrato, effects, move and both note effects in use.
EnablementInputs allInUse()
{
    // Each value is set above the point where its control counts as in use, so the base case greys
    // out nothing.
    EnablementInputs in;
    in.glide = 0.25f;
    in.arpOn = true;
    in.vibrato = 0.2f;
    in.chorus = in.delayMix = in.space = 0.3f;
    in.move = 2.0f;
    in.nvDepth = 10.0f;
    in.nlDepth = 0.5f;
    return in;
}

TEST(EditorEnablement, TableOfGreyedKnobs)
{
    struct Case {
        const char* name;
        std::function<void(EnablementInputs&)> change;
        std::set<int> off;
    };
    // Each case changes one input from allInUse and lists exactly the knobs that must go off.
    // Values just above zero, such as a glide of 0.0009, a move of 0.4 or a note pulse depth of
    // 0.004, still count as off, so the rules compare against thresholds and not against zero.
    const std::vector<Case> cases{
        {"everything in use", [](EnablementInputs&) {}, {}},
        {"hosted source, no plug-in", [](EnablementInputs& in) { in.hostedSource = in.hostedGlides = true; },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 26}},
        {"hosted synth that bends", [](EnablementInputs& in) { in.hostedSource = true; }, {0, 2, 3, 4, 5, 6}},
        {"wavetable engine", [](EnablementInputs& in) { in.wavetableEngine = true; }, {0}},
        {"glide off", [](EnablementInputs& in) { in.glide = 0.0009f; }, {8, 9}},
        {"arp off", [](EnablementInputs& in) { in.arpOn = false; }, {10, 11, 25}},
        {"vibrato off", [](EnablementInputs& in) { in.vibrato = 0.0f; }, {13}},
        {"chorus switched off in the rack", [](EnablementInputs& in) { in.chorusOn = false; }, {14, 15, 16}},
        {"chorus mix zero", [](EnablementInputs& in) { in.chorus = 0.0f; }, {15, 16}},
        {"delay off", [](EnablementInputs& in) { in.delayOn = false; }, {17, 18, 19, 20, 21}},
        {"delay mix zero", [](EnablementInputs& in) { in.delayMix = 0.0f; }, {18, 19, 20, 21}},
        {"reverb off", [](EnablementInputs& in) { in.reverbOn = false; }, {22, 23, 24}},
        {"reverb mix zero", [](EnablementInputs& in) { in.space = 0.0f; }, {23, 24}},
        {"no move", [](EnablementInputs& in) { in.move = 0.4f; }, {26}},
        {"note vibrato 0.4", [](EnablementInputs& in) { in.nvDepth = 0.4f; }, {27, 29, 30, 31}},
        {"note pulse off", [](EnablementInputs& in) { in.nlDepth = 0.004f; }, {32, 34, 35, 36}},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh allInUse, so the change made by one case never carries
        // into the next.
        auto in = allInUse();
        c.change(in);
        EXPECT_EQ(offSet(in), c.off) << c.name;
    }
}

TEST(EditorEnablement, HostedGlidesFollowTheLayersThatPlay)
{
    using zembrik2ui::HostedLayer;
    using zembrik2ui::hostedGlidesFlag;
    // Each layer has three flags. From the cases: the result is false whenever the engine is the
    // source. With a hosted source it starts true and becomes false as soon as any layer is {true,
    // true, true}, and no later layer can set it back.
    const HostedLayer empty{}, bends{true, true, true}, flat{true, true, false}, flatOff{true, false, false};
    EXPECT_FALSE(hostedGlidesFlag(false, {flat, flat, flat})) << "the engine is the source";
    EXPECT_TRUE(hostedGlidesFlag(true, {empty, empty, empty})) << "no plug-in leaves the flag on";
    EXPECT_FALSE(hostedGlidesFlag(true, {bends, empty, empty}));
    EXPECT_TRUE(hostedGlidesFlag(true, {flat, empty, empty}));
    EXPECT_FALSE(hostedGlidesFlag(true, {flat, bends, empty})) << "one synth that bends is enough";
    EXPECT_TRUE(hostedGlidesFlag(true, {flat, flatOff, flat}));
    EXPECT_FALSE(hostedGlidesFlag(true, {flat, empty, bends}));
    EXPECT_FALSE(hostedGlidesFlag(true, {bends, flat, empty})) << "slot 1 cannot turn the flag back on";
}

using EditorControls = EditorFixture;

TEST_F(EditorControls, UpdateEnablementGreysTheEditorsKnobsAndArpControls)
{
    auto& editor = openEditor();
    setParameter("source", 1.0f);
    setParameter("arpOn", 0.0f);
    // builtinOn[0] set to false greys out knobs 14 to 16, the same set as "chorus switched off in
    // the rack" in the table.
    processor->rack.builtinOn[0] = false;
    editor.updateEnablement();
    // This list is the hosted-source set from the table, plus chorus knobs 14 to 16, plus arp
    // knobs 10, 11 and 25. Greyed means alpha near 0.3 and disabled.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 26, 14, 15, 16, 10, 11, 25}) {
        EXPECT_NEAR(editor.widgets().knobs[i]->getAlpha(), 0.3f, 0.01f) << i;
        EXPECT_FALSE(editor.widgets().knobs[i]->isEnabled()) << i;
    }
    // Knob 28 is in none of these sets, so it must keep full alpha and stay enabled.
    EXPECT_FLOAT_EQ(editor.widgets().knobs[28]->getAlpha(), 1.0f);
    EXPECT_TRUE(editor.widgets().knobs[28]->isEnabled());
    // The sync button and the arp pattern radio follow arpOn, just like the arp knobs.
    EXPECT_FALSE(editor.widgets().syncButton.isEnabled());
    EXPECT_NEAR(editor.widgets().arpPatternRadio->getAlpha(), 0.3f, 0.01f);

    setParameter("source", 0.0f);
    setParameter("arpOn", 1.0f);
    processor->rack.builtinOn[0] = true;
    // The chorus mix is given a non-zero value so that knobs 15 and 16 are enabled again, not only
    // knob 14.
    setParameter("chorus", 0.5f);
    editor.updateEnablement();
    for (int i : {1, 2, 7, 14, 15, 16, 10})
        EXPECT_TRUE(editor.widgets().knobs[i]->isEnabled()) << i;
    EXPECT_TRUE(editor.widgets().syncButton.isEnabled());
    EXPECT_FLOAT_EQ(editor.widgets().arpPatternRadio->getAlpha(), 1.0f);
}

TEST_F(EditorControls, PadsRequestTheirChordOrNone)
{
    auto& editor = openEditor();
    // A press writes the pad's index to link.padRequest, and pressing the same pad again writes
    // -1.
    editor.widgets().pads[3].onPress();
    EXPECT_EQ(processor->link.padRequest.load(), 3);
    editor.widgets().pads[3].onPress();
    EXPECT_EQ(processor->link.padRequest.load(), -1) << "the same pad again asks for no pad";
    editor.widgets().pads[5].onPress();
    EXPECT_EQ(processor->link.padRequest.load(), 5);
    // Pad 1 carries the degree label bIII, the same chord that is named Ebmaj9 in C major.
    EXPECT_EQ(editor.widgets().pads[1].label, "bIII");
}

TEST_F(EditorControls, ButtonsToggleTheirParametersAndPlayAsks)
{
    auto& editor = openEditor();
    const bool arp = processor->parameters.getRawParameterValue("arpOn")->load() > 0.5f;
    editor.widgets().arpButton.onClick();
    EXPECT_NE(processor->parameters.getRawParameterValue("arpOn")->load() > 0.5f, arp);
    EXPECT_EQ(editor.widgets().arpButton.isOn(), ! arp);
    editor.widgets().oneFingerButton.onClick();
    EXPECT_TRUE(editor.widgets().oneFingerButton.isOn());

    // onPlay asks for a start while link.progressionPlaying is false, and asks for a stop once it
    // is true.
    editor.widgets().topBar.onPlay();
    EXPECT_TRUE(processor->link.startRequest.load());
    // The flag is set directly, the way the audio side reports that a progression is playing.
    processor->link.progressionPlaying = true;
    editor.widgets().topBar.onPlay();
    EXPECT_TRUE(processor->link.stopRequest.load());
}

TEST_F(EditorControls, KeyDisplayTurnsWrapsAndPicks)
{
    auto& editor = openEditor();
    setParameter("key", 11.0f);
    // Turning steps the key modulo 12: 11 + 1 wraps to 0, and 0 - 1 wraps back to 11.
    editor.widgets().keyDisplay.onTurn(1);
    EXPECT_FLOAT_EQ(processor->parameters.getRawParameterValue("key")->load(), 0.0f) << "B up wraps to C";
    editor.widgets().keyDisplay.onTurn(-1);
    EXPECT_FLOAT_EQ(processor->parameters.getRawParameterValue("key")->load(), 11.0f);
    editor.widgets().keyDisplay.onPick(3);
    EXPECT_FLOAT_EQ(processor->parameters.getRawParameterValue("key")->load(), 3.0f);
    // The key name is spelled by key and mode through keySpelling: key 3 in major is Eb, and key 1
    // in minor is C#.
    EXPECT_EQ(editor.widgets().keyDisplay.keyName(), "Eb");
    setParameter("minor", 1.0f);
    setParameter("key", 1.0f);
    EXPECT_EQ(editor.widgets().keyDisplay.keyName(), "C#");

    auto& octave = *processor->parameters.getParameter("octave");
    const float top = octave.getNormalisableRange().end, bottom = octave.getNormalisableRange().start;
    setParameter("octave", top);
    // nudgeParameter clamps to the parameter's range: a step up from the top stays at the top, and
    // a step of -20 stops at the bottom.
    editor.nudgeParameter("octave", 1, false);
    EXPECT_FLOAT_EQ(processor->parameters.getRawParameterValue("octave")->load(), top) << "clamped, not wrapped";
    editor.nudgeParameter("octave", -1, false);
    EXPECT_FLOAT_EQ(processor->parameters.getRawParameterValue("octave")->load(), top - 1.0f);
    editor.nudgeParameter("octave", -20, false);
    EXPECT_FLOAT_EQ(processor->parameters.getRawParameterValue("octave")->load(), bottom);
}

TEST_F(EditorControls, ScreenHeaderNamesThePadChordThatSounds)
{
    auto& editor = openEditor();
    // chordText is a callback on the screen, and the header text comes from link.activePad through
    // currentChordText.
    ASSERT_TRUE(editor.widgets().screen.chordText);
    EXPECT_EQ(editor.widgets().screen.chordText(), "");
    processor->link.activePad = 1;
    EXPECT_EQ(editor.widgets().screen.chordText(), "Ebmaj9");
    setParameter("minor", 1.0f);
    setParameter("key", 9.0f);
    processor->link.activePad = 0;
    EXPECT_EQ(editor.widgets().screen.chordText(), "Am9");
}

TEST_F(EditorControls, EngineButtonSwapsTheScreenForTheWaveView)
{
    auto& editor = openEditor();
    ASSERT_NE(editor.widgets().engineView, nullptr);
    EXPECT_FALSE(editor.widgets().engineView->isVisible());
    // The wave view gets the screen's bounds so it can take the screen's place. Opening it hides
    // the wave browser, and a second click closes it again.
    EXPECT_EQ(editor.widgets().engineView->getBounds(), editor.widgets().screen.getBounds());
    editor.widgets().waveBrowser->setVisible(true);
    editor.widgets().engineButton.onClick();
    EXPECT_TRUE(editor.widgets().engineView->isVisible());
    EXPECT_TRUE(editor.widgets().engineButton.isOn());
    EXPECT_FALSE(editor.widgets().waveBrowser->isVisible()) << "the wave view takes the screen from the browser";
    editor.widgets().engineButton.onClick();
    EXPECT_FALSE(editor.widgets().engineView->isVisible());
}

// Runs the message loop until a call posted now, later than the editor's delayed call, has
// been made: by then the editor's has been made too, however busy the machine.
void runPastTheEditorsDelayedCall()
{
    bool made = false;
    // made is captured by reference and outlives the wait. The ASSERT in this void helper returns
    // only from the helper, and the test goes on after a failure.
    juce::Timer::callAfterDelay(1700, [&made] { made = true; });
    ASSERT_TRUE(widget_test::runMessagesUntil([&made] { return made; }));
}

TEST_F(EditorControls, DesignAidOpensTheWaveBrowserOnlyWhenAskedForIt)
{
    struct Case {
        const char* value;
        bool opens;
    };
    // "1" and "abc" leave the browser closed, while "2" and "3x" open it. In every case it is
    // closed right after construction and opens only once the delayed call has run.
    for (const Case c : {Case{"1", false}, Case{"abc", false}, Case{"2", true}, Case{"3x", true}}) {
        setenv("ZEMBRIK_DESIGN", c.value, 1);
        // The old editor is destroyed first, so the new one reads ZEMBRIK_DESIGN again when it is
        // constructed.
        openedEditor.reset();
        auto& editor = openEditor();
        EXPECT_FALSE(editor.widgets().waveBrowser->isVisible()) << c.value;
        runPastTheEditorsDelayedCall();
        EXPECT_EQ(editor.widgets().waveBrowser->isVisible(), c.opens) << c.value;
    }
    // Closed within the delay: the late call finds no editor and does nothing.
    setenv("ZEMBRIK_DESIGN", "2", 1);
    openedEditor.reset();
    openEditor();
    openedEditor.reset();
    runPastTheEditorsDelayedCall();
    // The variable is removed so that later tests build editors without the design aid.
    unsetenv("ZEMBRIK_DESIGN");
}

} // namespace
