#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace zembrik2::PluginHost {

// Listens to a hosted instrument and raises `changed` when its latency, its parameter list
// or its program changed; the editor's timer exchanges the flag and re-configures the slot.
class Watch : public juce::AudioProcessorListener {
public:
    std::atomic<bool> changed{false};

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // A change of non-parameter state alone does not count.
        if (details.latencyChanged || details.parameterInfoChanged || details.programChanged)
            changed = true;
    }
};

} // namespace zembrik2::PluginHost
