// A processor prepared as a host would prepare it, and small helpers to drive it.
#pragma once

#include "processor/Zembrik2Processor.h"

#include <gtest/gtest.h>

#include <vector>

namespace zembrik2::test {

inline void setPlain(Zembrik2Processor& processor, const char* id, float value)
{
    auto* p = processor.parameters.getParameter(id);
    ASSERT_NE(p, nullptr) << id;
    p->setValueNotifyingHost(p->convertTo0to1(value));
}

inline std::vector<int> engineHeldNotes(Zembrik2Processor& processor)
{
    uint64_t low = 0, high = 0;
    engine_held_notes(processor.engine, &low, &high);
    std::vector<int> notes;
    for (int n = 0; n < 128; ++n)
        if (((n < 64 ? low >> n : high >> (n - 64)) & 1u) != 0)
            notes.push_back(n);
    return notes;
}

inline void prepare(Zembrik2Processor& processor, double rate, int block)
{
    processor.setRateAndBufferSizeDetails(rate, block);
    processor.prepareToPlay(rate, block);
}

// A processor at 44.1 kHz with 512-sample blocks and a block's buffers.
struct PreparedProcessor : ::testing::Test {
    static constexpr int blockSize = 512;
    Zembrik2Processor processor;
    juce::AudioBuffer<float> buffer{2, blockSize};
    juce::MidiBuffer midi;

    void SetUp() override { prepare(processor, 44100.0, blockSize); }

    // Runs blocks (the MIDI buffer goes into the first) and returns the loudest sample.
    float play(int blocks)
    {
        float loudest = 0.0f;
        for (int i = 0; i < blocks; ++i) {
            processor.processBlock(buffer, midi);
            midi.clear();
            loudest = std::max(loudest, buffer.getMagnitude(0, buffer.getNumSamples()));
        }
        return loudest;
    }
};

} // namespace zembrik2::test
