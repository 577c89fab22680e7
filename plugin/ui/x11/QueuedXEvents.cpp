// JUCE's display connection and its X symbols are declared only with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/x11/QueuedXEvents.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace zembrik2ui {

namespace {
constexpr int checkIntervalMs = 10;
} // namespace

QueuedXEventDispatcher::QueuedXEventDispatcher()
{
    startTimer(checkIntervalMs);
}

QueuedXEventDispatcher::~QueuedXEventDispatcher()
{
    stopTimer();
}

void QueuedXEventDispatcher::timerCallback()
{
    dispatchQueuedEvents();
}

void QueuedXEventDispatcher::dispatchQueuedEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    int queued = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = x->xEventsQueued(display, QueuedAlready); // reads nothing from the socket
    }
    // JUCE's own callback for the connection: it handles events until none is pending.
    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(x->xConnectionNumber(display));
}

} // namespace zembrik2ui
