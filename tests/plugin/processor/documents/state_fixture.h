// Helpers of the state and preset tests: saving and restoring blocks, editing the XML inside
// them, and moving every parameter away from its default.
#pragma once

#include "plugin/message_loop.h"
#include "plugin/processor/processor_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace zembrik2::test {

inline juce::MemoryBlock savedState(Zembrik2Processor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

inline void restore(Zembrik2Processor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

inline std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}

inline juce::MemoryBlock blockOf(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

// The PARAM child of a stored document that holds id.
inline juce::XmlElement* paramElement(juce::XmlElement& root, const juce::String& id)
{
    for (auto* child : root.getChildWithTagNameIterator("PARAM"))
        if (child->getStringAttribute("id") == id)
            return child;
    return nullptr;
}

inline juce::RangedAudioParameter& parameter(Zembrik2Processor& processor, const juce::String& id)
{
    auto* p = processor.parameters.getParameter(id);
    EXPECT_NE(p, nullptr) << id;
    return *p;
}

inline float plainValue(Zembrik2Processor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue(id)->load();
}

inline float plainDefault(Zembrik2Processor& processor, const juce::String& id)
{
    auto& p = parameter(processor, id);
    return p.convertFrom0to1(p.getDefaultValue());
}

// Normalised values of every parameter, by id.
inline std::map<juce::String, float> normalisedValues(Zembrik2Processor& processor)
{
    std::map<juce::String, float> values;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            values[ranged->paramID] = ranged->getValue();
    return values;
}

// Moves every parameter to a value of its own that is not its default, as a host would.
inline void moveEveryParameter(Zembrik2Processor& processor)
{
    int index = 0;
    for (auto* p : processor.getParameters()) {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
        if (ranged == nullptr)
            continue;
        const float start = ranged->getDefaultValue();
        const auto& range = ranged->getNormalisableRange();
        for (float step : {0.37f, 0.61f, 0.5f, 0.9f, 0.2f}) {
            const float shift = std::fmod(step + 0.013f * static_cast<float>(index), 1.0f);
            // A legal value of the parameter, as its own control would set it.
            const float plain = range.snapToLegalValue(range.convertFrom0to1(std::fmod(start + shift, 1.0f)));
            ranged->setValueNotifyingHost(range.convertTo0to1(plain));
            if (std::abs(ranged->getValue() - start) > 1.0e-4f)
                break;
        }
        ++index;
    }
}

// A host restoring from its own thread: the restore runs as the message thread would (the
// host's thread holds the message manager's lock for it, as setStateInformation takes it),
// and `whileHeld` runs right after it under the same lock. This thread dispatches messages
// only until then, so the calls the restore posted are still waiting when it returns.
inline void restoreFromHostThread(Zembrik2Processor& processor, const juce::MemoryBlock& block,
                                  const std::function<void()>& whileHeld = {})
{
    std::atomic<bool> done{false};
    std::thread host([&] {
        const juce::MessageManagerLock asMessageThread;
        restore(processor, block);
        if (whileHeld)
            whileHeld();
        done = true;
    });
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    while (!done && juce::Time::getMillisecondCounter() < until)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::yield();
    host.join();
}

// Delivers the calls posted to the message thread so far.
inline void deliverPostedCalls()
{
    const auto until = juce::Time::getMillisecondCounter() + 200;
    while (juce::Time::getMillisecondCounter() < until)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

} // namespace zembrik2::test
