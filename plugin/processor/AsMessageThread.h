// Host calls that may arrive on any thread (prepareToPlay, getStateInformation,
// setStateInformation) run as the message thread would run them.
#pragma once

#include <juce_events/juce_events.h>

#include <optional>

namespace zembrik2 {

// On a thread other than the message thread this holds the message manager's lock for its
// lifetime: the message thread is parked between two of its callbacks, so what only the
// message thread changes (the parameter tree's own properties, the rack's slots and their
// plug-ins) holds still, and the hosted plug-ins' own calls, which take the same lock in
// JUCE's VST3 hosting, go straight through. The audio thread never takes this lock, and a
// slot's lock is never held while waiting for it. On the message thread, or where there is
// no message manager, it does nothing.
class AsMessageThread {
public:
    AsMessageThread()
    {
        const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        if (messages != nullptr && !messages->currentThreadHasLockedMessageManager())
            lock.emplace();
    }

private:
    std::optional<juce::MessageManagerLock> lock;

    JUCE_DECLARE_NON_COPYABLE(AsMessageThread)
};

} // namespace zembrik2
