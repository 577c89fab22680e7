#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace zembrik2::PluginHost {

// Listens to a hosted plug-in and raises `stateChanged` on whatever it reports: a parameter
// (from its window, the host or the MIDI the audio thread sends it) or any other change. The
// message thread then reads the plug-in's state again for the next save. Called on any thread,
// the audio thread included: it only sets the flag.
class StateWatch : public juce::AudioProcessorListener {
public:
    std::atomic<bool> stateChanged{false};

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { stateChanged = true; }

    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override { stateChanged = true; }
};

// Watches a hosted instrument: besides its state, raises `changed` when its latency, its
// parameter list or its program changed; the editor's timer exchanges the flag and
// re-configures the slot.
class Watch : public StateWatch {
public:
    std::atomic<bool> changed{false};

    void audioProcessorChanged(juce::AudioProcessor* plugin, const ChangeDetails& details) override
    {
        StateWatch::audioProcessorChanged(plugin, details);
        // A change of non-parameter state alone does not count.
        if (details.latencyChanged || details.parameterInfoChanged || details.programChanged)
            changed = true;
    }
};

} // namespace zembrik2::PluginHost
