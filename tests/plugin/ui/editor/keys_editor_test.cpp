// The editor's computer keys: the key callbacks in the plug-in and the standalone, and real
// number keys (through the X server, with xdotool) on the editor's window.
#include "plugin/ui/editor/editor_fixture.h"
#include "plugin/ui/face/widget_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

// Xlib's event names clash with JUCE's classes; only its window calls are used here.
#undef KeyPress

namespace {

using namespace editor_test;
using widget_test::runTool;
using juce::KeyPress;

class EditorKeys : public EditorFixture {
protected:
    // Replaces the fixture's processor with one made as the standalone program makes it.
    void makeStandalone()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<zembrik2::Zembrik2Processor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    }

    float value(const char* id) const { return processor->parameters.getRawParameterValue(id)->load(); }
};

TEST_F(EditorKeys, PlugInLeavesSpaceAndArrowsToTheHost)
{
    auto& editor = openEditor();
    processor->link.padRequest = 2;
    EXPECT_FALSE(editor.keyPressed(KeyPress(KeyPress::spaceKey)));
    EXPECT_FALSE(editor.keyPressed(KeyPress(KeyPress::leftKey)));
    EXPECT_FALSE(editor.keyPressed(KeyPress(KeyPress::upKey)));
    EXPECT_EQ(processor->link.padRequest.load(), 2);
    EXPECT_EQ(value("key"), 0.0f);
    EXPECT_TRUE(editor.keyPressed(KeyPress(KeyPress::escapeKey)));
    EXPECT_EQ(processor->link.padRequest.load(), -1);
}

TEST_F(EditorKeys, StandaloneMovesKeyAndOctaveAndReleasesWithSpace)
{
    makeStandalone();
    auto& editor = openEditor();
    processor->link.padRequest = 4;
    EXPECT_TRUE(editor.keyPressed(KeyPress(KeyPress::spaceKey)));
    EXPECT_EQ(processor->link.padRequest.load(), -1);

    EXPECT_TRUE(editor.keyPressed(KeyPress(KeyPress::leftKey)));
    EXPECT_EQ(value("key"), 11.0f) << "the key wraps around";
    EXPECT_TRUE(editor.keyPressed(KeyPress(KeyPress::rightKey)));
    EXPECT_EQ(value("key"), 0.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(editor.keyPressed(KeyPress(KeyPress::upKey)));
    EXPECT_EQ(value("octave"), 1.0f) << "the octave stops at the OCTAVE radio's top cell";
    EXPECT_TRUE(editor.keyPressed(KeyPress(KeyPress::downKey)));
    EXPECT_EQ(value("octave"), 0.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(editor.keyPressed(KeyPress(KeyPress::downKey)));
    EXPECT_EQ(value("octave"), -1.0f) << "and at its bottom cell";
    EXPECT_FALSE(editor.keyPressed(KeyPress('x', juce::ModifierKeys(), 'x')));
}

TEST_F(EditorKeys, ArrowsLeadAnOctaveBeyondTheRadioOnlyBackToIt)
{
    makeStandalone();
    auto& editor = openEditor();
    auto& octave = *processor->parameters.getParameter("octave");
    struct Case {
        float stored;     // from a host or a stored state
        int key;
        float after;
    };
    for (const Case c : {Case{2, KeyPress::upKey, 2}, Case{2, KeyPress::downKey, 1}, Case{-2, KeyPress::downKey, -2},
                         Case{-2, KeyPress::upKey, -1}}) {
        octave.setValueNotifyingHost(octave.convertTo0to1(c.stored));
        EXPECT_TRUE(editor.keyPressed(KeyPress(c.key)));
        EXPECT_EQ(value("octave"), c.after) << "from " << c.stored;
    }
}

TEST_F(EditorKeys, NumberKeysPlayNothingWhileTheEditorIsHidden)
{
    auto& editor = openEditor();
    EXPECT_FALSE(editor.keyPressed(KeyPress('1', juce::ModifierKeys(), '1')));
    EXPECT_EQ(processor->link.padRequest.load(), -1);
}

// Stands in for a window manager: names the active window on the root window.
struct ActiveWindowSetter {
    Display* display = XOpenDisplay(nullptr);
    Atom activeAtom = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);

    ~ActiveWindowSetter()
    {
        XDeleteProperty(display, DefaultRootWindow(display), activeAtom);
        XCloseDisplay(display);
    }
    // A window that names its program by process id, as window managers expect.
    Window windowOf(unsigned long pid)
    {
        const Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XChangeProperty(display, w, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        return w;
    }
    void activate(Window w)
    {
        XChangeProperty(display, DefaultRootWindow(display), activeAtom, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&w), 1);
        XSync(display, False);
    }
};

TEST_F(EditorKeys, RealNumberKeysHoldAndReleasePadsOnTheStandaloneWindow)
{
    if (! widget_test::hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    if (! runTool({"xdotool", "version"}))
        GTEST_SKIP() << "needs xdotool (scripts/setup installs it)";

    makeStandalone();
    auto& editor = openEditor();
    editor.addToDesktop(0);
    editor.setVisible(true);
    editor.toFront(true);
    ASSERT_TRUE(widget_test::runMessagesUntil([&] { return editor.isShowing() && editor.getPeer() != nullptr; }));
    // The timer's first tick reads the server's keyboard layout.
    ASSERT_TRUE(widget_test::runMessagesUntil([&] { return editor.computerKeyInput().isOpen(); }));

    // The note keys carry the layout's letters (the server's layout is US).
    EXPECT_EQ(editor.widgets().keyboard->keyLabels[60], "A");
    EXPECT_EQ(editor.widgets().keyboard->keyLabels[77], "'");

    auto& request = processor->link.padRequest;
    const auto key = [](const char* action, const char* name) { return runTool({"xdotool", action, name}); };
    const auto requestBecomes = [&](int pad) {
        return widget_test::runMessagesUntil([&] { return request.load() == pad; });
    };
    // The editor's timer reads which number keys are down: once it has seen a key go down or
    // up, whatever that key does has been done.
    const auto timerSees = [&](int pad, bool down) {
        return widget_test::runMessagesUntil(
            [&] { return ((editor.computerKeyInput().numberKeysLastSeen() >> pad & 1u) != 0) == down; });
    };

    // Hold 2, then 5; let go of 5: pad 1 again; let go of 2: nothing.
    ASSERT_TRUE(key("keydown", "2"));
    EXPECT_TRUE(requestBecomes(1));
    ASSERT_TRUE(key("keydown", "5"));
    EXPECT_TRUE(requestBecomes(4));
    ASSERT_TRUE(key("keyup", "5"));
    EXPECT_TRUE(requestBecomes(1));
    ASSERT_TRUE(key("keyup", "2"));
    EXPECT_TRUE(requestBecomes(-1));

    // Escape lets go of the chord while its key is still down.
    ASSERT_TRUE(key("keydown", "4"));
    EXPECT_TRUE(requestBecomes(3));
    // Sent to the window itself: another test's window may hold the server's focus.
    const auto window =
        juce::String(static_cast<juce::int64>(reinterpret_cast<uintptr_t>(editor.getPeer()->getNativeHandle())));
    editor.grabKeyboardFocus();
    ASSERT_TRUE(runTool({"xdotool", "key", "--window", window, "Escape"}));
    EXPECT_TRUE(requestBecomes(-1));
    ASSERT_TRUE(key("keyup", "4"));
    ASSERT_TRUE(timerSees(3, false));
    EXPECT_EQ(request.load(), -1);

    // With another program's window in front, or another window of this process (a host's
    // own window), the same keys play nothing.
    ActiveWindowSetter desktop;
    ASSERT_NE(desktop.display, nullptr);
    const auto ownPid = static_cast<unsigned long>(getpid());
    for (const auto pid : {ownPid + 100000, ownPid}) {
        desktop.activate(desktop.windowOf(pid));
        processor->link.lastPadKeyTime = 0; // set by every pad a key plays
        ASSERT_TRUE(key("keydown", "6"));
        ASSERT_TRUE(timerSees(5, true));
        EXPECT_EQ(request.load(), -1) << "pid " << pid;
        ASSERT_TRUE(key("keyup", "6"));
        ASSERT_TRUE(timerSees(5, false));
        EXPECT_EQ(processor->link.lastPadKeyTime.load(), 0u)
            << "a key typed into another window played a pad (pid " << pid << ")";
    }

    // Our own window in front again: they play.
    desktop.activate(static_cast<Window>(reinterpret_cast<uintptr_t>(editor.getPeer()->getNativeHandle())));
    ASSERT_TRUE(key("keydown", "6"));
    EXPECT_TRUE(requestBecomes(5));
    ASSERT_TRUE(key("keyup", "6"));
    EXPECT_TRUE(requestBecomes(-1));
}

} // namespace
