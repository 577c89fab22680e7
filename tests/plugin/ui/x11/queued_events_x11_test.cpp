// A click that a round trip on JUCE's display connection read into the X library's queue:
// the socket is empty after it, so only the dispatcher hands the click out.
#include <gtest/gtest.h> // before the X headers, whose None it would meet

// JUCE's display connection and its X symbols are declared only with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/ui/face/widget_support.h"
#include "ui/x11/QueuedXEvents.h"

namespace {

struct ClickTarget : juce::Component {
    int downs = 0, ups = 0;
    void mouseDown(const juce::MouseEvent&) override { ++downs; }
    void mouseUp(const juce::MouseEvent&) override { ++ups; }
};

XEvent buttonEvent(int type, ::Window window)
{
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.window = window;
    event.xbutton.x = 20;
    event.xbutton.y = 20;
    event.xbutton.button = Button1;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.same_screen = True;
    return event;
}

TEST(QueuedXEvents, AClickLeftInTheQueueByARoundTripReachesItsWindow)
{
    if (! widget_test::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    ClickTarget target;
    target.setBounds(40, 40, 120, 80);
    target.addToDesktop(0);
    target.setVisible(true);
    auto* peer = target.getPeer();
    ASSERT_NE(peer, nullptr);
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    const auto window = reinterpret_cast<::Window>(peer->getNativeHandle());

    const zembrik2ui::QueuedXEventDispatcher dispatcher;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        for (const int type : {ButtonPress, ButtonRelease}) {
            auto event = buttonEvent(type, window);
            x->xSendEvent(display, window, False, 0, &event);
        }
        // The round trip: the server's reply comes after the click, which the library reads
        // into its queue on the way.
        x->xSync(display, False);
        ASSERT_GE(x->xEventsQueued(display, QueuedAlready), 2);
    }

    EXPECT_TRUE(widget_test::runMessagesUntil([&] { return target.downs == 1 && target.ups == 1; }))
        << "downs " << target.downs << ", ups " << target.ups;
}

} // namespace
