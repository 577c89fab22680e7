#pragma once

#include "processor/rack/Rack.h"

#include <juce_events/juce_events.h>

namespace zembrik2 {

// Reads again, on the message thread a few times a second, what a save writes of every slot
// whose plug-in reported a change, so that a host saving from a thread of its own writes the
// plug-ins as they are.
class ReportedStates : private juce::Timer {
public:
    explicit ReportedStates(Rack& r) : rack(r) { startTimer(intervalMs); }
    ~ReportedStates() override { stopTimer(); }

private:
    static constexpr int intervalMs = 200;

    void timerCallback() override { keepReportedStates(rack); }

    Rack& rack;

    JUCE_DECLARE_NON_COPYABLE(ReportedStates)
};

} // namespace zembrik2
