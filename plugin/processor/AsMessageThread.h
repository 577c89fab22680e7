// Where the rack's slots and their hosted plug-ins may be used: on the message thread, or as it
// would use them.
#pragma once

#include <juce_events/juce_events.h>

#include <optional>

namespace zembrik2 {

// True on the message thread, on a thread that holds the message manager's lock, and where
// there is no message manager: where the rack's slots change and JUCE's VST3 hosting lets a
// hosted plug-in be prepared or asked for its state.
inline bool runsAsMessageThread()
{
    const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages == nullptr || messages->currentThreadHasLockedMessageManager();
}

// Elsewhere this holds the message manager's lock for its lifetime: the message thread is
// parked between two of its callbacks, so the rack's slots hold still, and the hosted
// plug-ins' own calls, which take the same lock in JUCE's VST3 hosting, go straight through.
// It waits for the message thread, so it is taken only where hosted plug-ins must be called
// (preparing a loaded rack). The audio thread never takes this lock, and a slot's lock is never
// held while waiting for it.
class AsMessageThread {
public:
    AsMessageThread()
    {
        if (!runsAsMessageThread())
            lock.emplace();
    }

private:
    std::optional<juce::MessageManagerLock> lock;

    JUCE_DECLARE_NON_COPYABLE(AsMessageThread)
};

} // namespace zembrik2
