// What a saved state keeps of a rack slot's plug-in, and where a slot keeps the one the
// message thread read last.
#pragma once

#include "processor/rack/PluginRef.h"
#include "processor/rack/SpinLock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <mutex>

namespace zembrik2 {

// A slot's plug-in as a save writes it: its reference and its own state, and for an
// instrument its bend set-up and glide status.
struct SavedPlugin {
    PluginRef ref;
    juce::MemoryBlock state;
    bool perNote = true;
    bool bends = true;
    float range = 48.0f;
    int glide = 0;
};

// `plugin` under `ref`, its state read now. Message thread.
inline std::shared_ptr<SavedPlugin> readSavedPlugin(const PluginRef& ref, juce::AudioProcessor& plugin)
{
    auto saved = std::make_shared<SavedPlugin>();
    saved->ref = ref;
    plugin.getStateInformation(saved->state);
    return saved;
}

// The SavedPlugin a slot read last on the message thread, null while the slot is empty. JUCE's
// VST3 hosting reads a plug-in's state on the message thread only; a host that saves from a
// thread of its own writes this instead of waiting for it. The message thread replaces it
// whenever the slot or its plug-in changes; any thread but the audio thread reads it.
class LastSaved {
public:
    void set(std::shared_ptr<const SavedPlugin> saved)
    {
        std::scoped_lock hold(lock);
        last.swap(saved);
    }

    std::shared_ptr<const SavedPlugin> get() const
    {
        std::scoped_lock hold(lock);
        return last;
    }

private:
    mutable SpinLock lock;
    std::shared_ptr<const SavedPlugin> last;
};

} // namespace zembrik2
