// A hosted plug-in that stands in for a VST3 one in the thread tests, loaded into the rack's
// slots through a plug-in format of its own. Like JUCE's VST3 hosting, it takes the message
// manager's lock in prepareToPlay, getStateInformation and setStateInformation, so a host
// thread that calls it waits for the message thread. A state read can be made to wait for
// the audio thread to render it a few more blocks.
#pragma once

#include "plugin/message_loop.h"
#include "processor/rack/PluginRef.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace standin {

// What the tests watch of every stand-in a format has made.
struct Watch {
    std::atomic<int> blocks{0};             // blocks rendered
    std::atomic<int> prepares{0};
    std::atomic<double> preparedRate{0.0};
    // A state read waits until this many more blocks have been rendered (0: it does not
    // wait), twenty seconds at most; `patientReads` counts the reads that saw them.
    std::atomic<int> blocksPerRead{0};
    std::atomic<int> patientReads{0};
    std::atomic<int> stateReads{0};
};

class Plugin : public juce::AudioPluginInstance {
public:
    Plugin(bool isInstrument, std::shared_ptr<Watch> watched)
        : juce::AudioPluginInstance(isInstrument
                                        ? BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)
                                        : BusesProperties()
                                              .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                              .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
          instrument(isInstrument),
          watch(std::move(watched))
    {
    }

    void fillInPluginDescription(juce::PluginDescription& description) const override
    {
        description.name = getName();
        description.pluginFormatName = "StandIn";
        description.fileOrIdentifier = instrument ? "synth" : "effect";
        description.isInstrument = instrument;
        description.manufacturerName = "Zembrik Tests";
    }

    const juce::String getName() const override { return instrument ? "Stand-in Synth" : "Stand-in Effect"; }

    void prepareToPlay(double rate, int) override
    {
        const juce::MessageManagerLock asVst3HostingDoes;
        watch->preparedRate = rate;
        ++watch->prepares;
    }
    void releaseResources() override {}

    using juce::AudioPluginInstance::processBlock;
    // The synth plays a steady 0.25 while it has a voice; the effect halves its input.
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            if (instrument)
                juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), 0.25f, buffer.getNumSamples());
            else
                buffer.applyGain(channel, 0, buffer.getNumSamples(), 0.5f);
        ++watch->blocks;
    }

    void getStateInformation(juce::MemoryBlock& data) override
    {
        const juce::MessageManagerLock asVst3HostingDoes;
        ++watch->stateReads;
        if (const int wanted = watch->blocksPerRead.load(); wanted > 0) {
            const int until = watch->blocks.load() + wanted;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (watch->blocks.load() < until && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            if (watch->blocks.load() >= until)
                ++watch->patientReads;
        }
        data.replaceAll("stand-in", 8);
    }

    void setStateInformation(const void*, int) override { const juce::MessageManagerLock asVst3HostingDoes; }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return instrument; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

private:
    const bool instrument;
    std::shared_ptr<Watch> watch;
};

// Makes stand-ins for the identifiers "synth" and "effect"; every one reports to `watch`.
class Format : public juce::AudioPluginFormat {
public:
    explicit Format(std::shared_ptr<Watch> watched) : watch(std::move(watched)) {}

    juce::String getName() const override { return "StandIn"; }

    void findAllTypesForFile(juce::OwnedArray<juce::PluginDescription>& results, const juce::String& id) override
    {
        if (!fileMightContainThisPluginType(id))
            return;
        auto* description = results.add(new juce::PluginDescription());
        Plugin(id == "synth", watch).fillInPluginDescription(*description);
    }

    bool fileMightContainThisPluginType(const juce::String& id) override { return id == "synth" || id == "effect"; }
    juce::String getNameOfPluginFromIdentifier(const juce::String& id) override { return id; }
    bool pluginNeedsRescanning(const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist(const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins() const override { return false; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins(const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation(const juce::PluginDescription&) const override { return false; }

private:
    void createPluginInstance(const juce::PluginDescription& description, double, int,
                              PluginCreationCallback callback) override
    {
        callback(std::make_unique<Plugin>(description.isInstrument, watch), {});
    }

    std::shared_ptr<Watch> watch;
};

inline zembrik2::PluginRef synthRef() { return {"Stand-in Synth", "synth", "StandIn", "Zembrik Tests"}; }
inline zembrik2::PluginRef effectRef() { return {"Stand-in Effect", "effect", "StandIn", "Zembrik Tests"}; }

// Ends the test program with a message when its scope lasts longer than three minutes: threads
// that wait for each other forever could not otherwise be reported, nor joined.
class Watchdog {
public:
    explicit Watchdog(const char* what)
        : thread([this, what] {
              std::unique_lock<std::mutex> hold(mutex);
              if (!ended.wait_for(hold, std::chrono::minutes(3), [this] { return done; })) {
                  std::fprintf(stderr, "threads wait for each other forever: %s\n", what);
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            const std::scoped_lock<std::mutex> hold(mutex);
            done = true;
        }
        ended.notify_one();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread thread;
};

// Runs the message loop until `done` holds or a minute has passed; true when it held.
template <typename Condition>
bool dispatchUntil(Condition done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::yield();
    }
    return true;
}

} // namespace standin
