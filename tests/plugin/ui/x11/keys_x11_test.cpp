// The X11 key layer on an X server of its own: the layout's characters, the keys held, and
// the active window the desktop names.
#include "ui/x11/X11Keyboard.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

namespace {

using zembrik2ui::ForegroundFacts;
using zembrik2ui::X11Keyboard;

// An X server of the test's own: the active window is a property of the server, which other
// tests running at the same time must not see change.
struct PrivateServer {
    juce::ChildProcess xvfb;
    juce::String name;

    PrivateServer()
    {
        if (! xvfb.start(juce::StringArray{"Xvfb", "-displayfd", "1", "-nolisten", "tcp"}, juce::ChildProcess::wantStdOut))
            return;
        // Xvfb writes the number of the display it took once it accepts connections.
        char number[16] = {};
        for (size_t n = 0; n + 1 < sizeof(number); ++n) {
            if (xvfb.readProcessOutput(number + n, 1) != 1 || number[n] == '\n')
                break;
        }
        const auto digits = juce::String(number).trim();
        if (digits.containsOnly("0123456789") && digits.isNotEmpty())
            name = ":" + digits;
    }
    ~PrivateServer() { xvfb.kill(); }
};

// A connection standing in for the window manager: it makes windows and names the active one.
struct FakeWindowManager {
    explicit FakeWindowManager(const juce::String& server) : display(XOpenDisplay(server.toRawUTF8())) {}

    Display* display;
    Atom activeAtom = display != nullptr ? XInternAtom(display, "_NET_ACTIVE_WINDOW", False) : 0;
    Atom pidAtom = display != nullptr ? XInternAtom(display, "_NET_WM_PID", False) : 0;

    ~FakeWindowManager()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    Window makeWindow(Window parent, long pid)
    {
        const Window w = XCreateSimpleWindow(display, parent, 0, 0, 10, 10, 0, 0, 0);
        if (pid != 0) {
            unsigned long value = static_cast<unsigned long>(pid);
            XChangeProperty(display, w, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&value), 1);
        }
        return w;
    }

    void activate(Window w)
    {
        XChangeProperty(display, DefaultRootWindow(display), activeAtom, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&w), 1);
        XSync(display, False);
    }
};

void* handle(Window w) { return reinterpret_cast<void*>(static_cast<uintptr_t>(w)); }

TEST(X11Keys, LayoutComesFromTheServer)
{
    PrivateServer server;
    if (server.name.isEmpty())
        GTEST_SKIP() << "needs Xvfb (scripts/setup installs it)";

    X11Keyboard keyboard(server.name.toRawUTF8());
    ASSERT_TRUE(keyboard.isConnected());
    // The server's default layout is US.
    EXPECT_EQ(keyboard.characterOf(2), juce::juce_wchar('1'));
    EXPECT_EQ(keyboard.characterOf(8), juce::juce_wchar('7'));
    EXPECT_EQ(keyboard.characterOf(0x1E), juce::juce_wchar('a'));
    EXPECT_EQ(keyboard.scanCodeOf('5'), 6);
    EXPECT_EQ(keyboard.characterOf(1), juce::juce_wchar(0)) << "Escape types no character of ours";
    EXPECT_EQ(keyboard.characterOf(-1), juce::juce_wchar(0));
    EXPECT_EQ(keyboard.characterOf(400), juce::juce_wchar(0));

    EXPECT_EQ(keyboard.keysDown().count(), 0u) << "nobody types on this server";
    // Keys held through a server are read by the editor's key test.

    X11Keyboard nowhere(":99999");
    EXPECT_FALSE(nowhere.isConnected());
    EXPECT_EQ(nowhere.characterOf(2), juce::juce_wchar(0)) << "without a display the fallbacks apply";
    EXPECT_EQ(nowhere.keysDown().count(), 0u);
}

TEST(X11Keys, ActiveWindowIsOursOnlyWhenItHoldsTheEditor)
{
    PrivateServer server;
    if (server.name.isEmpty())
        GTEST_SKIP() << "needs Xvfb (scripts/setup installs it)";

    FakeWindowManager wm(server.name);
    ASSERT_NE(wm.display, nullptr);
    const Window root = DefaultRootWindow(wm.display);
    const Window hostWindow = wm.makeWindow(root, getpid());   // a host's window holding the editor
    const Window editor = wm.makeWindow(hostWindow, 0);
    const Window hostMixer = wm.makeWindow(root, getpid());    // another window of the host
    const Window otherProgram = wm.makeWindow(root, getpid() + 100000);
    const Window nameless = wm.makeWindow(root, 0);
    XSync(wm.display, False);

    X11Keyboard keyboard(server.name.toRawUTF8());
    ASSERT_TRUE(keyboard.isConnected());
    using Active = ForegroundFacts::ActiveWindow;
    EXPECT_EQ(keyboard.activeWindowFor(handle(editor)), Active::unknown) << "no window manager has spoken";

    wm.activate(editor);
    EXPECT_EQ(keyboard.activeWindowFor(handle(editor)), Active::ours);
    wm.activate(hostWindow);
    EXPECT_EQ(keyboard.activeWindowFor(handle(editor)), Active::ours);
    wm.activate(hostMixer);
    EXPECT_EQ(keyboard.activeWindowFor(handle(editor)), Active::thisProcess);
    wm.activate(otherProgram);
    EXPECT_EQ(keyboard.activeWindowFor(handle(editor)), Active::otherProcess);
    wm.activate(nameless);
    EXPECT_EQ(keyboard.activeWindowFor(handle(editor)), Active::otherProcess);

    // A window that is gone by the time we ask costs no more than an answer.
    wm.activate(otherProgram);
    XDestroyWindow(wm.display, otherProgram);
    XSync(wm.display, False);
    EXPECT_EQ(keyboard.activeWindowFor(handle(editor)), Active::otherProcess);
    XDestroyWindow(wm.display, hostWindow);
    XSync(wm.display, False);
    EXPECT_EQ(keyboard.activeWindowFor(handle(editor)), Active::otherProcess) << "the editor's window is gone too";
}

} // namespace
