// What a save from a host's thread writes of the rack's real VST3 plug-ins: their states as the
// message thread read them last, read again when a plug-in reports a change, and nothing once a
// slot is empty. Such a save waits for nothing: the message thread dispatches nothing meanwhile.
#include "plugin/processor/processor_fixture.h"
#include "plugin/processor/rack/host_thread.h"
#include "plugin/processor/rack/rack_test_plugins.h"
#include "plugin/processor/rack/standin_plugin.h"

#include <gtest/gtest.h>

namespace {

using namespace zembrik2;

// A state saved on a thread of its own; a save that waits for the message thread fails the test.
juce::MemoryBlock savedByAHostThread(Zembrik2Processor& processor)
{
    juce::MemoryBlock block;
    EXPECT_TRUE(standin::returnsWhileTheMessageThreadWaits([&] { processor.getStateInformation(block); }))
        << "the save waited for the message thread";
    return block;
}

// The `state` attribute of the plug-in that `element` ("LAYER" or "FX") of slot `slot` holds in
// a saved block; empty when there is none.
juce::String savedPluginState(const juce::MemoryBlock& block, const char* element, int slot)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    const auto* rack = xml != nullptr ? xml->getChildByName("RACK") : nullptr;
    if (rack == nullptr)
        return {};
    for (const auto* child : rack->getChildWithTagNameIterator(element))
        if (child->getIntAttribute("slot", -1) == slot && child->getFirstChildElement() != nullptr)
            return child->getFirstChildElement()->getStringAttribute("state");
    return {};
}

// What a slot's plug-in (an instrument's instance 0) gives as its state now.
juce::String stateNow(juce::AudioProcessor& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation(state);
    return state.toBase64Encoding();
}

juce::String stateNow(const InstrumentSlot& slot) { return stateNow(*slot.instances.front()); }

juce::String stateNow(const FxSlot& slot) { return stateNow(*slot.instance); }

// Changes a hosted parameter as the plug-in's own window would, telling its listeners, and lets
// the plug-in take it with a block.
void editInItsWindow(juce::AudioPluginInstance& plugin, const juce::String& name, float normalised)
{
    auto* parameter = racktest::findParameter(plugin, name);
    ASSERT_NE(parameter, nullptr) << name;
    parameter->setValueNotifyingHost(normalised);
    racktest::deliverParameters(plugin);
}

TEST(RackSavedState, AHostThreadSavesThePluginsAsTheMessageThreadLastReadThem)
{
    Zembrik2Processor processor;
    zembrik2::test::prepare(processor, 48000.0, 256);
    auto& synth = *processor.rack.instrumentSlots[0];
    auto& effect = *processor.rack.fxSlots[1];
    juce::String error;
    synth.load(error, racktest::sineRef(), 48000.0, 256);
    ASSERT_TRUE(error.isEmpty()) << error;
    effect.load(error, racktest::gainRef(), 48000.0, 256);
    ASSERT_TRUE(error.isEmpty()) << error;

    const juce::String synthLoaded = stateNow(synth);
    const juce::MemoryBlock first = savedByAHostThread(processor);
    EXPECT_EQ(savedPluginState(first, "LAYER", 0), synthLoaded) << "read when it was loaded";
    EXPECT_EQ(savedPluginState(first, "FX", 1), stateNow(effect));

    editInItsWindow(*synth.instances.front(), "Range", 0.25f);
    ASSERT_NE(stateNow(synth), synthLoaded);
    EXPECT_EQ(savedPluginState(savedByAHostThread(processor), "LAYER", 0), synthLoaded)
        << "until the message thread has read it again";
    EXPECT_TRUE(standin::dispatchUntil([&] { return synth.saved.get()->state.toBase64Encoding() == stateNow(synth); }))
        << "the reported change is read again on the message thread";
    EXPECT_EQ(savedPluginState(savedByAHostThread(processor), "LAYER", 0), stateNow(synth));

    synth.unload();
    effect.unload();
    const juce::MemoryBlock emptied = savedByAHostThread(processor);
    EXPECT_TRUE(savedPluginState(emptied, "LAYER", 0).isEmpty());
    EXPECT_TRUE(savedPluginState(emptied, "FX", 1).isEmpty());
    juce::MemoryBlock here;
    processor.getStateInformation(here);
    EXPECT_EQ(emptied, here) << "with the rack empty, the host's thread saves what the message thread saves";
}

} // namespace
