// The plug-in state a host saves with its project: the parameter tree as XML with the rack
// description as its last child, and how a stored state is brought back.
#include "processor/Zembrik2Processor.h"

#include "processor/AsMessageThread.h"
#include "processor/chords/Progressions.h"
#include "processor/documents/RackState.h"
#include "processor/documents/StoredDocument.h"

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
    // The parameter tree's own properties and the rack hold still while they are read, and
    // no slot is locked: the audio thread keeps rendering the hosted layers and effects.
    const AsMessageThread asMessageThread;
    const juce::ValueTree state = parameters.copyState();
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

    const AsMessageThread asMessageThread;
    std::unique_ptr<juce::XmlElement> xml = xmlFromStateBlock(data, sizeInBytes);
    if (xml == nullptr || !isParameterTreeDocument(*xml, parameters))
        return;
    std::shared_ptr<juce::XmlElement> storedRack = takeRackElement(*xml);

    juce::ValueTree restored = juce::ValueTree::fromXml(*xml);
    settleStoredTree(restored, parameters);

    soundLoad.loading = true;
    cancelPendingUpdate();
    parameters.replaceState(restored);
    for (auto* parameter : getParameters()) {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            continue;
        const juce::ValueTree child = parameters.state.getChildWithProperty("id", ranged->paramID);
        if (!child.hasProperty("value"))
            continue;
        const float normalised = ranged->convertTo0to1(static_cast<float>(child.getProperty("value")));
        if (std::abs(normalised - ranged->getValue()) > 1.0e-6f)
            ranged->setValueNotifyingHost(normalised);
    }
    storeTakenValues(parameters);
    soundLoad.loading = false;

    const int progression = parameters.state.getProperty("progression", -1);
    const int progressionCount = static_cast<int>(buildProgressions().size());
    link.selectedProgression = progression >= 0 && progression < progressionCount ? progression : -1;
    soundLoad.appliedSound = cached["sound"].whole();

    onMessageThread(alive, [this] { reloadOscWaves(); });
    if (storedRack != nullptr)
        onMessageThread(alive, [this, alive = alive, storedRack] { restoreRack(*this, alive, storedRack); });
}

} // namespace zembrik2
