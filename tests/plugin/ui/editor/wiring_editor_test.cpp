// The editor's wiring between its parts: the glide help and the link jacks in the tree and
// the layout, what the timer drives in them, the plug-in windows and the wave view, the
// drag-out of the selected progression and the chord texts read from the processor.
#include "plugin/ui/editor/editor_fixture.h"
#include "processor/chords/Progressions.h"
#include "processor/rack/PitchProbe.h"
#include "plugin/processor/processor_fixture.h"
#include "plugin/processor/rack/rack_test_plugins.h"
#include "ui/editor/EditorChordText.h"

namespace {

using namespace editor_test;
using namespace zembrik2;

// The glide tests advance the timer in multiples of this count, named as half a second.
constexpr int halfSecondTicks = 30;

// This calls the timer's callback directly, so the tests need no running timer and the tick count
// is exact.
void tick(zembrik2ui::Zembrik2Editor& editor, int n = 1)
{
    for (int i = 0; i < n; ++i)
        editor.timerCallback();
}

using EditorWiring = EditorFixture;

// An editor on a processor whose instrument slot 0 holds the sine test instrument.
class HostedSynthWiring : public EditorFixture {
protected:
    // Loads the sine test instrument into slot 0 at 48 kHz with 512-sample blocks. A source of 1
    // lets the change watch and the probe act; the last test sets it to 0 to keep them out.
    void SetUp() override
    {
        EditorFixture::SetUp();
        juce::String error;
        slot().load(error, racktest::sineRef(), 48000.0, 512);
        ASSERT_TRUE(error.isEmpty()) << error;
        test::setPlain(*processor, "source", 1.0f);
    }

    InstrumentSlot& slot() { return *processor->rack.instrumentSlots[0]; }
};

TEST_F(EditorWiring, GlideHelpAndLinkJacksHaveTheirPlaceAndStartHidden)
{
    auto& editor = openEditor();
    ASSERT_NE(editor.widgets().glideHelp, nullptr);
    auto& help = *editor.widgets().glideHelp;
    EXPECT_FALSE(help.isVisible());
    EXPECT_FALSE(editor.widgets().linkJacks.isVisible());

    // Over the engine button, under the "+" button, in the order the face stacks them.
    const int helpIndex = editor.getIndexOfChildComponent(&help);
    EXPECT_GT(helpIndex, editor.getIndexOfChildComponent(&editor.widgets().engineButton));
    EXPECT_LT(helpIndex, editor.getIndexOfChildComponent(&editor.widgets().plusButton));

    // 1470 × 1155 is 1.5 times 980 × 770. The expected bounds are in design units, and the 1.5
    // scale lives in each child's transform, not in its bounds.
    editor.setSize(1470, 1155);
    const auto scaled = juce::AffineTransform::scale(1.5f);
    EXPECT_EQ(help.getBounds(), juce::Rectangle<int>(254, 330, 552, 76));
    EXPECT_TRUE(help.getTransform() == scaled);
    EXPECT_EQ(editor.widgets().linkJacks.getBounds(), juce::Rectangle<int>(40, 64, 64, 30));
    EXPECT_TRUE(editor.widgets().linkJacks.getTransform() == scaled);
}

TEST_F(EditorWiring, LinkJacksBreatheWithTheTimer)
{
    auto& editor = openEditor();
    // -1 lies outside the pulse's range, so a value inside 0.1..1.0 after one tick shows that the
    // timer wrote it.
    editor.widgets().linkJacks.pulse = -1.0f;
    tick(editor);
    EXPECT_GE(editor.widgets().linkJacks.pulse, 0.1f - 1e-5f);
    EXPECT_LE(editor.widgets().linkJacks.pulse, 1.0f + 1e-5f);
}

TEST_F(EditorWiring, WaveViewGetsAFrameEveryOtherTickWhileItShows)
{
    auto& editor = openEditor();
    auto& view = *editor.widgets().engineView;
    // A frame always sets the level of what it cut, so a marker there shows that one was made.
    const auto framesMade = [&](int ticks) {
        int made = 0;
        for (int i = 0; i < ticks; ++i) {
            view.levelDb = 50.0f;
            tick(editor);
            made += view.levelDb != 50.0f ? 1 : 0;
        }
        return made;
    };
    EXPECT_EQ(framesMade(6), 0) << "hidden";
    view.setVisible(true);
    // Six ticks while shown give three frames, so a frame comes on alternate ticks. While hidden
    // there are none at all.
    EXPECT_EQ(framesMade(6), 3);
}

TEST_F(EditorWiring, ShowingTheWaveViewRepaintsTheButtons)
{
    auto& editor = openEditor();
    tick(editor);
    const auto before = editor.polling().lastButtonState;
    editor.widgets().engineView->setVisible(true);
    tick(editor);
    // The visibility of the wave view must feed into the button signature, or showing it would not
    // repaint the buttons.
    EXPECT_NE(editor.polling().lastButtonState, before);
}

TEST_F(EditorWiring, PluginWindowsHideWhileTheEditorDoesNotShow)
{
    auto& editor = openEditor();
    // The editor here has no window on screen, so isShowing is false. A single tick is enough to
    // hide a plug-in window that is visible.
    ASSERT_FALSE(editor.isShowing());
    auto content = std::make_unique<juce::Component>();
    content->setSize(200, 100);
    auto& window = *(editor.pluginWindows()[3] = std::make_unique<zembrik2ui::PluginWindow>("Fx  -  linked to Zembrik",
                                                                                            std::move(content), false));
    window.setVisible(true);
    tick(editor);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(EditorWiring, DragOutWritesTheSelectedProgression)
{
    auto& editor = openEditor();
    ASSERT_TRUE(editor.widgets().dragButton.getFile);
    ASSERT_TRUE(editor.widgets().topBar.getMidiFile);

    juce::StringArray warnings; // "title: text" of every failure shown
    editor.widgets().dragButton.showWarning = [&warnings](const juce::String& title, const juce::String& text) {
        warnings.add(title + ": " + text);
    };

    // No selected progression makes both getters return an empty File and raise no warning.
    processor->link.selectedProgression = -1;
    EXPECT_EQ(editor.widgets().dragButton.getFile(), juce::File());
    EXPECT_EQ(editor.widgets().topBar.getMidiFile(), juce::File());
    EXPECT_TRUE(warnings.isEmpty()) << "nothing to offer is no failure";

    const auto& progressions = buildProgressions();
    const int last = static_cast<int>(progressions.size()) - 1;
    processor->link.selectedProgression = last;
    // The file name is built from the title of the selected progression.
    const auto expectedName = "Zembrik - " + juce::String(progressions[static_cast<size_t>(last)].title) + ".mid";
    for (const auto& getFile : {editor.widgets().dragButton.getFile, editor.widgets().topBar.getMidiFile}) {
        const auto file = getFile(); // each written anew
        EXPECT_TRUE(file.existsAsFile());
        EXPECT_EQ(file.getFileName(), expectedName);
        juce::FileInputStream in(file);
        juce::MidiFile midi;
        ASSERT_TRUE(midi.readFrom(in));
        EXPECT_EQ(midi.getNumTracks(), 1);
        // Each written file is removed here, so the next getter has to write its own.
        file.deleteFile();
    }
    EXPECT_TRUE(warnings.isEmpty());

    // A file that could not be written: no file, and the writer's text in the warning box, at
    // each request of either drag-out.
    const juce::TemporaryFile notAFolder;
    ASSERT_TRUE(notAFolder.getFile().replaceWithText("x"));
    // TMPDIR is pointed at an ordinary file so that writing in the temporary folder fails. The old
    // value is restored, or the variable is unset, before any check, so no assertion can leave the
    // environment changed.
    const char* previous = std::getenv("TMPDIR");
    const std::optional<std::string> kept = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("TMPDIR", notAFolder.getFile().getFullPathName().toRawUTF8(), 1);
    const juce::File failedDrag = editor.widgets().dragButton.getFile();
    const juce::File failedTopBar = editor.widgets().topBar.getMidiFile();
    if (kept)
        ::setenv("TMPDIR", kept->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(failedDrag, juce::File());
    EXPECT_EQ(failedTopBar, juce::File());
    const juce::String message = "MIDI FILE: Zembrik could not write the progression's MIDI file in the temporary folder.";
    // Each of the two failed requests shows one warning with the same text.
    EXPECT_EQ(warnings, juce::StringArray(message, message));
}

TEST_F(EditorWiring, ScreenNamesThePadChordThatSounds)
{
    auto& editor = openEditor();
    setParameter("key", 0.0f);
    setParameter("minor", 0.0f);
    processor->link.activePad = 1;
    // Key 0, not minor, pad 1. The screen's callback must give the same text as currentChordText.
    EXPECT_EQ(zembrik2ui::currentChordText(*processor), "Ebmaj9");
    ASSERT_TRUE(editor.widgets().screen.chordText);
    EXPECT_EQ(editor.widgets().screen.chordText(), "Ebmaj9");
    processor->link.activePad = -1;
    // No active pad gives an empty chord text.
    EXPECT_EQ(editor.widgets().screen.chordText(), "");
}

TEST_F(EditorWiring, ProcessorProbesOnlyASlotThatHoldsAPlugin)
{
    // In the plain fixture none of these keys reaches a slot with a plugin. The "stale" text shows
    // that the probe empties the message instead of leaving it.
    for (int key : {299, 300, 302, 303, 0}) {
        juce::String message = "stale";
        processor->probePitchBend(message, key);
        EXPECT_EQ(message, "") << key;
    }
}

TEST_F(HostedSynthWiring, ProcessorProbeLearnsTheSlotsBendRange)
{
    // The test instrument is set to bend per channel with a range of 2. The probe should learn
    // glideSmallRange and report it as "BEND 2".
    racktest::configureSine(*slot().instances.front(), racktest::SineMode::perChannel, 2);
    juce::String message;
    processor->probePitchBend(message, instrumentSlotKeyBase);
    EXPECT_EQ(slot().glide, glideSmallRange);
    EXPECT_TRUE(message.contains("BEND 2")) << message;
}

TEST_F(HostedSynthWiring, GlideHelpFollowsTheSlotEveryHalfSecond)
{
    auto& editor = openEditor();
    auto& help = *editor.widgets().glideHelp;

    slot().glide = glideNoBend;
    // The help card follows the slot's glide state only on the half-second check, so the test
    // waits one full half second.
    tick(editor, halfSecondTicks);
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.headline, "RACK TEST SINE DOES NOT FOLLOW PITCH BEND");

    // A silent synth is being listened to again: the card says it is getting ready.
    slot().glide = glideSilent;
    // A silent result counts as one retry, and the card's headline turns to getting ready.
    tick(editor, halfSecondTicks);
    EXPECT_EQ(editor.glideLearning().retries(), 1);
    EXPECT_EQ(help.headline, "RACK TEST SINE IS GETTING READY");

    // CHECK goes through the processor and tells the editor.
    racktest::configureSine(*slot().instances.front(), racktest::SineMode::perChannel, 2);
    ASSERT_TRUE(help.onChange);
    // The click reaches the processor's probe, and the probe stores the newly learnt range on the
    // slot.
    help.checkButton.onClick();
    EXPECT_EQ(slot().glide, glideSmallRange);
}

TEST_F(HostedSynthWiring, AReportedChangeIsProbedOnlyWhenTheStateMovedSinceTheWindowOpened)
{
    auto& editor = openEditor();
    slot().glide = glideNoBend; // what a probe would replace
    // probedState is set to the slot's current state, so the change flag alone must not start a
    // probe.
    slot().readState(editor.glideLearning().probedState());

    slot().watch.changed = true;
    tick(editor, 6 * halfSecondTicks);
    EXPECT_EQ(slot().glide, glideNoBend) << "same state as when the window opened: nothing to learn";

    // Emptying probedState makes the current state new. The probe then runs, and afterwards
    // probedState records the state it probed.
    editor.glideLearning().probedState().reset();
    slot().watch.changed = true;
    tick(editor, 6 * halfSecondTicks);
    EXPECT_NE(slot().glide, glideNoBend);
    juce::MemoryBlock now;
    slot().readState(now);
    EXPECT_EQ(editor.glideLearning().probedState(), now);
}

TEST_F(HostedSynthWiring, ASoundPickedInTheOpenWindowReachesTheOtherInstances)
{
    // A source of 0 keeps the change watch and the probe from touching the slot. That leaves only
    // the copy of a picked sound to the other instances.
    test::setPlain(*processor, "source", 0.0f); // keeps the change watch and the probe out of it
    // This mode gives the slot more than one instance, with bends and without per-note handling,
    // as the asserts below check.
    slot().setBendMode(false, 48.0f);
    ASSERT_GT(slot().instances.size(), 1u);
    ASSERT_FALSE(slot().perNote);
    ASSERT_TRUE(slot().bends);

    auto& editor = openEditor();
    auto content = std::make_unique<juce::Component>();
    content->setSize(200, 100);
    // A window open for this slot's key is what lets the timer copy the front instance's state to
    // the others.
    editor.pluginWindows()[instrumentSlotKeyBase] =
        std::make_unique<zembrik2ui::PluginWindow>("Rack Test Sine  -  linked to Zembrik", std::move(content), true);

    racktest::configureSine(*slot().instances.front(), racktest::SineMode::global, 7);
    const auto stateOf = [&](size_t i) {
        juce::MemoryBlock state;
        slot().instances[i]->getStateInformation(state);
        return state;
    };
    ASSERT_NE(stateOf(0), stateOf(1));

    // Four half-second samples are not yet enough. After the fifth the state has held for four
    // samples and is copied.
    tick(editor, 4 * halfSecondTicks);
    EXPECT_NE(stateOf(0), stateOf(1)) << "copied only once it has stayed the same for four samples";
    tick(editor, halfSecondTicks);
    EXPECT_EQ(stateOf(0), stateOf(1));
}

} // namespace
