// The processor, its rack and its editor with every thread a host brings: the host saves and
// restores from its own thread, the audio thread plays, and the message thread changes sounds,
// presets, progressions and parameters meanwhile. Run under ThreadSanitizer, this shows the
// threads share nothing unguarded; run plainly, that none of them waits for another forever.
#include "plugin/processor/documents/state_fixture.h"
#include "plugin/processor/rack/host_thread.h"
#include "plugin/processor/rack/standin_rack.h"

#include "processor/sounds/FactorySoundApply.h"
#include "processor/sounds/FactorySounds.h"
#include "processor/chords/Progressions.h"
#include "processor/documents/UserPresets.h"
#include "ui/editor/Zembrik2Editor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace {

using zembrik2::Zembrik2Processor;
using zembrik2::test::normalisedValues;
using zembrik2::test::restore;
using zembrik2::test::savedState;
using zembrik2::test::setPlain;

// HOME in an empty temporary folder while it lives: presets and settings are written there.
class ScopedHome {
public:
    ScopedHome()
    {
        if (const char* previous = std::getenv("HOME"))
            saved = previous;
        folder.createDirectory();
        ::setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedHome()
    {
        if (saved.has_value())
            ::setenv("HOME", saved->c_str(), 1);
        else
            ::unsetenv("HOME");
        folder.deleteRecursively();
    }

private:
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("zembrik-threads-home-" + juce::Uuid().toString());
    std::optional<std::string> saved;
};

// The same state without its rack: restoring it leaves the hosted plug-ins where they are.
juce::MemoryBlock withoutRack(const juce::MemoryBlock& block)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    xml->deleteAllChildElementsWithTagName("RACK");
    juce::MemoryBlock stripped;
    juce::AudioProcessor::copyXmlToBinary(*xml, stripped);
    return stripped;
}

// One of the message thread's changes, in turn: sounds, presets, progressions, parameters,
// pads, and the stand-ins loaded again once a restore has emptied the rack.
void changeSomething(standin::Rack& rack, int round)
{
    auto& processor = *rack.processor;
    const int sounds = static_cast<int>(zembrik2::buildFactorySounds().size());
    switch (round % 6) {
    case 0:
        setPlain(processor, "sound", static_cast<float>(round % sounds));
        break;
    case 1:
        zembrik2::loadFactorySound(processor, round);
        break;
    case 2: {
        juce::String error;
        zembrik2::savePreset(processor.parameters, processor.soundLoad, error, "Threads");
        EXPECT_TRUE(error.isEmpty()) << error;
        zembrik2::loadPreset(processor.parameters, processor.engine, processor.oscTables, processor.soundLoad,
                             processor.link, error,
                             zembrik2::presetFolder().getChildFile(juce::String("Threads") + zembrik2::presetExtension));
        break;
    }
    case 3:
        zembrik2::selectProgression(processor.parameters, processor.link, round);
        break;
    case 4:
        setPlain(processor, "glide", static_cast<float>(round % 5));
        setPlain(processor, "space", static_cast<float>(round % 3) * 0.3f);
        setPlain(processor, "osc1Level", static_cast<float>(round % 4) * 0.25f);
        processor.link.padRequest = round % 8 - 1;
        break;
    default:
        rack.load();
        break;
    }
}

TEST(ThreadsState, AHostSavesAndRestoresWhileAudioPlaysAndTheMessageThreadChangesSounds)
{
    const standin::Watchdog watchdog("a host saving and restoring, audio playing, the message thread changing sounds");
    const ScopedHome home;
    standin::Rack rack;
    ASSERT_TRUE(rack.load());
    auto& processor = *rack.processor;
    auto editor = std::make_unique<zembrik2ui::Zembrik2Editor>(processor);
    const juce::MemoryBlock parametersOnly = withoutRack(savedState(processor));

    std::atomic<bool> playing{true};
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, standin::Rack::blockSize);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
        while (playing) {
            processor.processBlock(buffer, midi);
            midi.clear();
        }
    });

    constexpr int rounds = 24;
    std::atomic<int> restores{0};
    std::atomic<bool> hostDone{false};
    std::thread host([&] {
        for (int i = 0; i < rounds; ++i) {
            const juce::MemoryBlock state = savedState(processor);
            // Every third restore brings a rack, which empties the slots.
            restore(processor, i % 3 == 0 ? state : parametersOnly);
            ++restores;
        }
        hostDone = true;
    });

    int round = 0;
    EXPECT_TRUE(standin::dispatchUntil([&] {
        changeSomething(rack, round++);
        return hostDone.load();
    }));
    host.join();
    playing = false;
    audio.join();
    while (juce::dispatchNextMessageOnSystemQueue(true)) {
    } // what the restores posted

    EXPECT_EQ(restores.load(), rounds);
    // What the threads left behind still saves and restores whole.
    const juce::MemoryBlock last = savedState(processor);
    Zembrik2Processor fresh;
    restore(fresh, last);
    for (auto* parameter : processor.getParameters()) {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter)) {
            EXPECT_NEAR(fresh.parameters.getParameter(ranged->paramID)->getValue(), ranged->getValue(), 1.0e-6f)
                << ranged->paramID;
        }
    }
    editor.reset();
}

// A host whose message thread waits for a worker of its own without dispatching anything (a
// save behind a progress dialog, a project load that prepares its plug-ins on a worker and
// joins it). With the rack empty, each call returns on the worker while the message thread
// waits, and what the worker saves is what the message thread saves.
TEST(ThreadsState, AWorkerSavesRestoresAndPreparesWhileTheMessageThreadWaitsForIt)
{
    const standin::Watchdog watchdog("a worker saving, restoring and preparing, the message thread waiting for it");
    Zembrik2Processor donor;
    zembrik2::test::moveEveryParameter(donor);
    setPlain(donor, "source", 0.0f); // as the restore of its rack sets it
    ASSERT_TRUE(donor.setOscWave(1, "factory:AH OO"));
    zembrik2::selectProgression(donor.parameters, donor.link, 5);
    const juce::MemoryBlock donorState = savedState(donor);

    Zembrik2Processor processor;
    zembrik2::test::prepare(processor, 48000.0, 512);
    ASSERT_TRUE(processor.setOscWave(0, "factory:AH OO"));
    zembrik2::selectProgression(processor.parameters, processor.link, 2);
    const juce::MemoryBlock savedHere = savedState(processor);

    juce::MemoryBlock savedByWorker, savedAfterRestore;
    struct Call {
        const char* what;
        std::function<void()> run;
    };
    const Call calls[] = {
        {"save", [&] { savedByWorker = savedState(processor); }},
        {"restore", [&] { restore(processor, donorState); }},
        {"prepare", [&] { zembrik2::test::prepare(processor, 44100.0, 256); }},
        {"save after the restore", [&] { savedAfterRestore = savedState(processor); }},
    };
    for (const auto& call : calls)
        EXPECT_TRUE(standin::returnsWhileTheMessageThreadWaits(call.run)) << "the worker's " << call.what
                                                                          << " waited for the message thread";

    EXPECT_EQ(savedByWorker, savedHere) << "the worker saves what the message thread saves";
    EXPECT_EQ(savedAfterRestore, savedState(processor)) << "and again after its restore";
    const auto heard = normalisedValues(processor);
    for (const auto& [id, value] : normalisedValues(donor))
        EXPECT_NEAR(heard.at(id), value, 1.0e-6f) << id;
    EXPECT_EQ(processor.link.selectedProgression.load(), 5);
}

} // namespace
