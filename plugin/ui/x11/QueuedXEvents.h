// Hands out X events that wait in the X library's queue of JUCE's display connection.
//
// JUCE hands X events out when the connection's socket turns readable. A round trip on that
// connection made anywhere else (a window's state asked by Component::isShowing(), the pointer's
// position, the check for a finished shared-memory paint) reads every event that came before
// the reply into the library's queue and leaves the socket empty: those events then wait until
// the server sends something more. On a busy machine a click given without moving the mouse
// waited seconds that way. A timer on the message thread hands them out within its period.
#pragma once

#include <juce_events/juce_events.h>

namespace zembrik2ui {

class QueuedXEventDispatcher : private juce::Timer {
public:
    QueuedXEventDispatcher();
    ~QueuedXEventDispatcher() override;

    // Hands out the events already queued, if any; nothing without a display.
    static void dispatchQueuedEvents();

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE(QueuedXEventDispatcher)
};

} // namespace zembrik2ui
