// The plug-in state through the built Zembrik.vst3 bundle, hosted the way a host does it:
// the state one instance saves restores the same parameters into a fresh instance, and a
// crafted state changes nothing while the host keeps running.
#include "plugin/processor/documents/document_fixtures.h"
#include "plugin/processor/documents/hosted_zembrik.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using zembrik::test::hostedZembrik;

// A hosted plug-in takes parameter changes with its next block.
void runBlock(juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock(buffer, midi);
}

std::vector<float> valuesOf(juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* p : instance.getParameters())
        values.push_back(p->getValue());
    return values;
}

TEST(StateVst3, AStateSavedByOneInstanceRestoresIntoAFreshOne)
{
    juce::VST3PluginFormat format;
    auto first = hostedZembrik(format);
    ASSERT_NE(first, nullptr) << ZEMBRIK_VST3_BUNDLE;
    const auto defaults = valuesOf(*first);

    auto& parameters = first->getParameters();
    for (int i = 0; i < parameters.size(); ++i) {
        auto* p = parameters[i];
        // A restore empties the rack and returns to the built-in engine; the bypass and the
        // MIDI controller mapping belong to the wrapper. A new sound would set its own
        // oscillators over the values set here, on the plug-in's message thread, before the
        // state is saved.
        const juce::String name = p->getName(64);
        if (name.containsIgnoreCase("bypass") || name.startsWith("MIDI CC") || name == "Source" || name == "Sound")
            continue;
        float value = std::fmod(p->getDefaultValue() + 0.31f + 0.017f * static_cast<float>(i), 1.0f);
        // Switches and choices take one of their steps, as their own controls set them.
        if (const int steps = p->getNumSteps(); steps > 1 && steps < 1000)
            value = std::round(value * static_cast<float>(steps - 1)) / static_cast<float>(steps - 1);
        p->setValueNotifyingHost(value);
    }
    runBlock(*first);

    juce::MemoryBlock state;
    first->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);
    // The host keeps the values it set until it reads them back from the plug-in, which it
    // does when it hands a state over; read back, they are the parameters' own legal values.
    first->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    const auto expected = valuesOf(*first);
    int changed = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        changed += std::abs(expected[i] - defaults[i]) > 1.0e-3f ? 1 : 0;
    ASSERT_GT(changed, 80) << "most of the 105 parameters moved away from their defaults";
    first->releaseResources();
    first.reset();

    auto second = hostedZembrik(format);
    ASSERT_NE(second, nullptr);
    second->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    runBlock(*second);
    const auto restored = valuesOf(*second);
    ASSERT_EQ(restored.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(restored[i], expected[i], 1.0e-5f) << second->getParameters()[static_cast<int>(i)]->getName(64);
    second->releaseResources();
}

// The block JUCE's host hands to a VST3 plug-in's setStateInformation: its own document with
// the component's state in base64, here without a controller's state.
juce::MemoryBlock hostBlockOf(const juce::MemoryBlock& componentState)
{
    juce::XmlElement head("VST3PluginState");
    head.createNewChildElement("IComponent")->addTextElement(componentState.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(head, block);
    return block;
}

// The parameter tree inside the component's state of a host block, as text.
std::string treeTextOf(const juce::MemoryBlock& hostBlock)
{
    const auto head = juce::AudioProcessor::getXmlFromBinary(hostBlock.getData(), static_cast<int>(hostBlock.getSize()));
    juce::MemoryBlock component;
    if (head == nullptr || head->getChildByName("IComponent") == nullptr
        || !component.fromBase64Encoding(head->getChildByName("IComponent")->getAllSubText()))
        return {};
    const auto tree = juce::AudioProcessor::getXmlFromBinary(component.getData(), static_cast<int>(component.getSize()));
    return tree != nullptr ? tree->toString(juce::XmlElement::TextFormat().singleLine()).toStdString() : std::string();
}

TEST(StateVst3, CraftedStatesChangeNothingAndTheHostKeepsRunning)
{
    juce::VST3PluginFormat format;
    auto instance = hostedZembrik(format);
    ASSERT_NE(instance, nullptr) << ZEMBRIK_VST3_BUNDLE;
    const auto& parameters = instance->getParameters();
    auto* const* glideAt = std::find_if(parameters.begin(), parameters.end(),
                                        [](auto* p) { return p->getName(64) == "Glide"; });
    ASSERT_NE(glideAt, parameters.end());
    auto* glide = *glideAt;
    glide->setValueNotifyingHost(0.7f);
    runBlock(*instance);
    juce::MemoryBlock real;
    instance->getStateInformation(real);
    const std::string tree = treeTextOf(real);
    ASSERT_NE(tree.find("<PARAM"), std::string::npos) << tree.substr(0, 200);

    glide->setValueNotifyingHost(0.2f);
    runBlock(*instance);
    const auto before = valuesOf(*instance);
    auto documents = zembrik::test::craftedFromReal(tree, "Zembrik2");
    for (auto& document : zembrik::test::craftedXml("Zembrik2"))
        documents.push_back(std::move(document));
    zembrik::test::Watchdog watchdog;
    for (const auto& document : documents) {
        watchdog.start(std::string("restoring through the bundle a state with ") + document.what);
        const auto block = hostBlockOf(zembrik::test::stateBlockOf(document.bytes));
        instance->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        runBlock(*instance);
        const auto after = valuesOf(*instance);
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_NEAR(after[i], before[i], 1.0e-6f) << document.what << ": " << parameters[static_cast<int>(i)]->getName(64);
    }

    // The instance still takes a real state.
    instance->setStateInformation(real.getData(), static_cast<int>(real.getSize()));
    runBlock(*instance);
    EXPECT_NEAR(glide->getValue(), 0.7f, 1.0e-6f);
    instance->releaseResources();
}

} // namespace
