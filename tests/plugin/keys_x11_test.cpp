// The X11 key layer on a real X server (xvfb-run): the layout's characters, keys held with
// xdotool, and the active window the desktop names.
#include "ui/x11/X11Keyboard.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

namespace {

using zembrik2ui::ForegroundFacts;
using zembrik2ui::X11Keyboard;

// True only when the tool starts, ends within five seconds and exits with 0. The same check tells
// whether xdotool is installed and whether each key press took.
bool runTool(const juce::StringArray& command)
{
    juce::ChildProcess tool;
    return tool.start(command) && tool.waitForProcessToFinish(5000) && tool.getExitCode() == 0;
}

// A connection standing in for the window manager: it makes windows and names the active one.
struct FakeWindowManager {
    // The atoms are asked for with the connection opened just above, in the order the members are
    // declared.
    Display* display = XOpenDisplay(nullptr);
    Atom activeAtom = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);

    // Removing the active-window property from the root keeps a later test from starting with a
    // window already named active.
    ~FakeWindowManager()
    {
        XDeleteProperty(display, DefaultRootWindow(display), activeAtom);
        XCloseDisplay(display);
    }

    // A pid of 0 leaves out _NET_WM_PID, for a window that names no process.
    Window makeWindow(Window parent, long pid)
    {
        const Window w = XCreateSimpleWindow(display, parent, 0, 0, 10, 10, 0, 0, 0);
        if (pid != 0) {
            // Xlib takes format-32 property data as an array of long, so the pid is passed in an
            // unsigned long.
            unsigned long value = static_cast<unsigned long>(pid);
            XChangeProperty(display, w, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&value), 1);
        }
        return w;
    }

    // XSync makes sure the server holds the new property before the keyboard's own connection asks
    // for it.
    void activate(Window w)
    {
        XChangeProperty(display, DefaultRootWindow(display), activeAtom, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&w), 1);
        XSync(display, False);
    }
};

// The window ID passed as a pointer, the form activeWindowFor takes for the editor's window.
void* handle(Window w) { return reinterpret_cast<void*>(static_cast<uintptr_t>(w)); }

TEST(X11Keys, LayoutAndHeldKeysComeFromTheServer)
{
    if (! widget_test::hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    if (! runTool({"xdotool", "version"}))
        GTEST_SKIP() << "needs xdotool (scripts/setup installs it)";

    X11Keyboard keyboard;
    ASSERT_TRUE(keyboard.isConnected());
    // The server's default layout is US.
    EXPECT_EQ(keyboard.characterOf(2), juce::juce_wchar('1'));
    EXPECT_EQ(keyboard.characterOf(8), juce::juce_wchar('7'));
    EXPECT_EQ(keyboard.characterOf(0x1E), juce::juce_wchar('a'));
    EXPECT_EQ(keyboard.scanCodeOf('5'), 6);
    EXPECT_EQ(keyboard.characterOf(1), juce::juce_wchar(0)) << "Escape types no character of ours";
    // Codes out of range, such as -1 and 400, give no character rather than failing.
    EXPECT_EQ(keyboard.characterOf(-1), juce::juce_wchar(0));
    EXPECT_EQ(keyboard.characterOf(400), juce::juce_wchar(0));

    ASSERT_TRUE(runTool({"xdotool", "keydown", "2"}));
    ASSERT_TRUE(runTool({"xdotool", "keydown", "5"}));
    // The keys are read while xdotool still holds them down. They are released before the mask is
    // checked, so a failed check leaves no key stuck.
    const auto held = keyboard.keysDown();
    ASSERT_TRUE(runTool({"xdotool", "keyup", "2", "keyup", "5"}));
    // With "2" and "5" held, bits 1 and 4 are set, which is 0b10010. After the release the mask is
    // 0.
    EXPECT_EQ(zembrik2ui::numberKeyMask(held), 0b10010u);
    EXPECT_EQ(zembrik2ui::numberKeyMask(keyboard.keysDown()), 0u);
}

TEST(X11Keys, ActiveWindowIsOursOnlyWhenItHoldsTheEditor)
{
    if (! widget_test::hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    FakeWindowManager wm;
    ASSERT_NE(wm.display, nullptr);
    const Window root = DefaultRootWindow(wm.display);
    // Two root windows share this process's pid, and the editor is a child of one of them. Another
    // window claims a pid 100000 higher, and one names none.
    const Window hostWindow = wm.makeWindow(root, getpid());   // a host's window holding the editor
    const Window editor = wm.makeWindow(hostWindow, 0);
    const Window hostMixer = wm.makeWindow(root, getpid());    // another window of the host
    const Window otherProgram = wm.makeWindow(root, getpid() + 100000);
    const Window nameless = wm.makeWindow(root, 0);
    XSync(wm.display, False);

    X11Keyboard keyboard;
    using Active = ForegroundFacts::ActiveWindow;
    // No active window has been named on the root yet, so the answer is unknown.
    EXPECT_EQ(keyboard.activeWindowFor(handle(editor)), Active::unknown) << "no window manager has spoken";

    wm.activate(editor);
    EXPECT_EQ(keyboard.activeWindowFor(handle(editor)), Active::ours);
    wm.activate(hostWindow);
    // The active window counts as ours when it is the editor or holds the editor.
    EXPECT_EQ(keyboard.activeWindowFor(handle(editor)), Active::ours);
    wm.activate(hostMixer);
    EXPECT_EQ(keyboard.activeWindowFor(handle(editor)), Active::thisProcess);
    wm.activate(otherProgram);
    EXPECT_EQ(keyboard.activeWindowFor(handle(editor)), Active::otherProcess);
    wm.activate(nameless);
    // A window that names no pid is counted as another process's.
    EXPECT_EQ(keyboard.activeWindowFor(handle(editor)), Active::otherProcess);

    // A window that is gone by the time we ask costs no more than an answer.
    wm.activate(otherProgram);
    XDestroyWindow(wm.display, otherProgram);
    XSync(wm.display, False);
    // The root still names the destroyed window, and asking about it gives an answer rather than
    // an error.
    EXPECT_EQ(keyboard.activeWindowFor(handle(editor)), Active::otherProcess);
    // Destroying the host window also destroys the editor inside it, so the editor has no live
    // window left.
    XDestroyWindow(wm.display, hostWindow);
    XSync(wm.display, False);
    EXPECT_EQ(keyboard.activeWindowFor(handle(editor)), Active::otherProcess) << "the editor's window is gone too";
}

} // namespace
