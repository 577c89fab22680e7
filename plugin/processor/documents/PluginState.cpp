// The plug-in state a host saves with its project: the parameter tree as XML with the rack
// description as its last child, and how a stored state is brought back.
#include "processor/Zembrik2Processor.h"

#include "processor/AsMessageThread.h"
#include "processor/chords/Progressions.h"
#include "processor/documents/RackState.h"
#include "processor/documents/StoredDocument.h"
#include "processor/rack/Rack.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace zembrik2 {

namespace {

// The XML inside a block written by copyXmlToBinary: a magic number and the text's length in
// bytes, both 32-bit little-endian, then the text. Nothing for a block of another kind or a
// document the guard refuses.
std::unique_ptr<juce::XmlElement> xmlFromStateBlock(const void* data, int sizeInBytes)
{
    constexpr uint32_t xmlBlockMagic = 0x21324356;
    constexpr int headerBytes = 8;
    if (data == nullptr || sizeInBytes <= headerBytes || juce::ByteOrder::littleEndianInt(data) != xmlBlockMagic)
        return nullptr;
    const auto textBytes = juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    const auto available = static_cast<uint32_t>(sizeInBytes - headerBytes);
    return parseStoredTree(static_cast<const char*>(data) + headerBytes, std::min(textBytes, available));
}

// Gives every parameter the value tree holds for it (in the child with the parameter's id;
// without a value, the parameter's default, as replacing the state would give it), notifying
// the host of those it moves by more than 1e-6.
void takeStoredValues(const juce::ValueTree& tree, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    for (auto* parameter : parameters) {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            continue;
        const juce::ValueTree child = tree.getChildWithProperty("id", ranged->paramID);
        if (!child.isValid())
            continue;
        const float normalised = child.hasProperty("value")
                                     ? ranged->convertTo0to1(static_cast<float>(child.getProperty("value")))
                                     : ranged->getDefaultValue();
        if (std::abs(normalised - ranged->getValue()) > 1.0e-6f)
            ranged->setValueNotifyingHost(normalised);
    }
}

// Runs work on the message thread: at once when called there, else posted. Posted work is
// dropped when the processor has gone by the time it runs.
void onMessageThread(const std::shared_ptr<std::atomic<bool>>& alive, std::function<void()> work)
{
    if (juce::MessageManager::existsAndIsCurrentThread()) {
        work();
        return;
    }
    juce::MessageManager::callAsync([alive, work = std::move(work)] {
        if (alive->load())
            work();
    });
}

} // namespace

void Zembrik2Processor::getStateInformation(juce::MemoryBlock& destData)
{
    // JUCE's VST3 hosting reads a hosted plug-in's state on the message thread only: there they
    // are read now, elsewhere written as the message thread read them last, and nothing waits
    // for it. No slot is locked: the audio thread keeps rendering the hosted layers and effects.
    if (runsAsMessageThread())
        keepSavedStates(rack);
    juce::ValueTree state;
    {
        const juce::ScopedLock hold(parameters.treeLock);
        state = parameters.copyState();
    }
    if (!state.isValid())
        return;
    std::unique_ptr<juce::XmlElement> xml = state.createXml();
    if (xml == nullptr)
        return;
    xml->addChildElement(makeRackElement(rack).release());
    copyXmlToBinary(*xml, destData);
}

void Zembrik2Processor::setStateInformation(const void* data, int sizeInBytes)
{
    // The standalone program always starts from its defaults.
    if (wrapperType == wrapperType_Standalone)
        return;

    std::unique_ptr<juce::XmlElement> xml = xmlFromStateBlock(data, sizeInBytes);
    if (xml == nullptr)
        return;
    std::shared_ptr<juce::XmlElement> storedRack;
    {
        // The parameters and their tree are restored at once on this thread, under the tree's
        // lock; what only the message thread may do (the tables, the rack) is posted there.
        const juce::ScopedLock hold(parameters.treeLock);
        if (!isParameterTreeDocument(*xml, parameters))
            return;
        storedRack = takeRackElement(*xml);

        juce::ValueTree restored = juce::ValueTree::fromXml(*xml);
        settleStoredTree(restored, parameters);

        soundLoad.loading = true;
        cancelPendingUpdate();
        // The parameters take the stored values first, and the tree, holding the values they
        // took, replaces the state after: so the state is only ever written by the replacement
        // and by JUCE's own flush of the parameters' values, each under JUCE's lock.
        takeStoredValues(restored, getParameters());
        storeTakenValues(restored, parameters);
        const int progression = restored.getProperty(progressionProperty, -1);
        parameters.replaceState(restored);
        soundLoad.loading = false;

        const int progressionCount = static_cast<int>(buildProgressions().size());
        link.selectedProgression = progression >= 0 && progression < progressionCount ? progression : -1;
        soundLoad.appliedSound = cached["sound"].whole();
    }

    onMessageThread(alive, [this] { reloadOscWaves(); });
    if (storedRack != nullptr)
        onMessageThread(alive, [this, alive = alive, storedRack] { restoreRack(*this, alive, storedRack); });
}

} // namespace zembrik2
