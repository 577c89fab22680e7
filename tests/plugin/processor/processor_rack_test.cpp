// The processor with hosted plug-ins in its rack, and the effect chain's order.
#include "plugin/processor/processor_fixture.h"
#include "plugin/processor/rack/rack_test_plugins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace zembrik2;
using zembrik2::test::prepare;
using zembrik2::test::setPlain;

int firstSoundingSample(const juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample(0, i) != 0.0f || buffer.getSample(1, i) != 0.0f)
            return i;
    return -1;
}

TEST(ProcessorRack, AHostedLayerIsDrivenAfterEveryPieceOfAtMost32Samples)
{
    Zembrik2Processor processor;
    prepare(processor, 44100.0, 100);
    juce::String error;
    processor.addSynthPlugin(error, racktest::sineRef());
    ASSERT_TRUE(error.isEmpty()) << error;
    EXPECT_TRUE(processor.rack.layerOn[0].load());
    EXPECT_EQ(processor.parameters.getRawParameterValue("source")->load(), 1.0f);

    // A note at sample 0 starts its engine voice once the 4 ms chord window has closed, at
    // sample 176, inside the second block of 100. Pieces of that block run 0-32, 32-64, 64-96
    // and 96-100: the voice is first seen sounding after the third, so the hosted note lands
    // at offset 64, and the output, behind the dynamics lookahead, starts there (a sine
    // starts at zero, so its first sample that is not zero may come one later).
    const int lookahead = dynamics_lookahead_samples(44100.0);
    juce::AudioBuffer<float> buffer(2, 100);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 69, 1.0f), 0);
    int onset = -1;
    for (int block = 0; block < 8 && onset < 0; ++block) {
        processor.processBlock(buffer, midi);
        midi.clear();
        const int first = firstSoundingSample(buffer);
        if (first >= 0)
            onset = block * 100 + first;
    }
    EXPECT_NEAR(onset, 164 + lookahead, 1);
}

TEST(ProcessorRack, LatencyCountsTheHostedEffectsThatAreOn)
{
    Zembrik2Processor processor;
    prepare(processor, 44100.0, 512);
    juce::String error;
    processor.rack.fxSlots[2]->load(error, racktest::gainRef(), 44100.0, 512);
    ASSERT_TRUE(error.isEmpty()) << error;
    processor.updateLatency();
    EXPECT_EQ(processor.getLatencySamples(), 120 + 128);

    processor.rack.fxOn[2] = false;
    processor.updateLatency();
    EXPECT_EQ(processor.getLatencySamples(), 120);
}

TEST(ProcessorRack, HostedEffectsRunInRackOrderAndEmptySlotsPassTheSignal)
{
    Zembrik2Processor processor;
    prepare(processor, 44100.0, 512);
    juce::String error;
    processor.rack.fxSlots[4]->load(error, racktest::gainRef(), 44100.0, 512);
    ASSERT_TRUE(error.isEmpty()) << error;
    racktest::setParameter(*processor.rack.fxSlots[4]->instance, "Gain", 0.0f);

    processor.link.padRequest = 0;
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    const auto loudest = [&](int blocks) {
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i) {
            processor.processBlock(buffer, midi);
            peak = std::max(peak, buffer.getMagnitude(0, 512));
        }
        return peak;
    };
    EXPECT_GT(loudest(8), 0.01f); // slot 4 is not in the order

    {
        std::scoped_lock hold(processor.rack.rackLock);
        processor.rack.rackOrder = {100, 0, 1, 101, 4, 102};
    }
    loudest(2);
    EXPECT_EQ(loudest(4), 0.0f); // the gain at 0 silences everything after it

    processor.rack.fxOn[4] = false;
    EXPECT_GT(loudest(8), 0.01f);
}

// The built-in effects and the dynamics stage applied by hand to a dry signal, the way the
// processor does for the rack order reverb, chorus, delay.
struct ReferenceChain {
    Chorus* chorus = chorus_new();
    Delay* delay = delay_new();
    Reverb* reverb = reverb_new();
    Dynamics* dynamics = dynamics_new();
    float reverbAmount;
    std::vector<float> wetLeft, wetRight;

    ReferenceChain(double rate, float space) : reverbAmount(space)
    {
        chorus_set_sample_rate(chorus, rate);
        delay_set_sample_rate(delay, rate);
        reverb_set_sample_rate(reverb, rate);
        dynamics_set_sample_rate(dynamics, rate);
    }
    ~ReferenceChain()
    {
        chorus_free(chorus);
        delay_free(delay);
        reverb_free(reverb);
        dynamics_free(dynamics);
    }
    // The parameter values as the processor reads them.
    float chorusAmount = 0.0f, delayMix = 0.0f;

    void runReverb(float* left, float* right, int n, float space)
    {
        wetLeft.resize(static_cast<size_t>(n));
        wetRight.resize(static_cast<size_t>(n));
        const ReverbParams settings{0.5f + 1.5f * 0.5f, 1.2f + 10.0f * 0.25f, 0.02f, 140.0f, 11000.0f, 0.6f};
        reverb_set_params(reverb, &settings);
        reverb_process(reverb, left, right, wetLeft.data(), wetRight.data(), static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            reverbAmount += (space - reverbAmount) * 0.0005f;
            left[i] = left[i] * (1.0f - 0.4f * reverbAmount) + wetLeft[static_cast<size_t>(i)] * 1.6f * reverbAmount;
            right[i] = right[i] * (1.0f - 0.4f * reverbAmount) + wetRight[static_cast<size_t>(i)] * 1.6f * reverbAmount;
        }
    }

    // Reverb first (the order 102, 100, 101) or last (the default 100, 101, 102).
    void process(float* left, float* right, int n, float space, bool reverbFirst)
    {
        if (reverbFirst)
            runReverb(left, right, n, space);
        chorus_process(chorus, left, right, static_cast<size_t>(n), chorusAmount, 0.5f, 0.5f);
        // "delayTime" 5 is 3/4 of a beat, 0.375 s at 120 BPM.
        delay_process(delay, left, right, static_cast<size_t>(n), delayMix, 0.375f, 0.35f, 1.0f, 5000.0f);
        if (!reverbFirst)
            runReverb(left, right, n, space);
        dynamics_process(dynamics, left, right, static_cast<size_t>(n));
    }
};

TEST(ProcessorRack, BuiltinEffectsFollowTheRackOrderWithDynamicsLast)
{
    const auto configure = [](Zembrik2Processor& p) {
        prepare(p, 48000.0, 256);
        setPlain(p, "chorus", 0.7f);
        setPlain(p, "delayMix", 0.4f);
        setPlain(p, "space", 0.6f);
        p.link.padRequest = 4;
    };
    Zembrik2Processor processor;
    configure(processor);
    {
        std::scoped_lock hold(processor.rack.rackLock);
        processor.rack.rackOrder = {102, 100, 101};
    }
    // A twin with every effect off and no dynamics renders the dry signal.
    Zembrik2Processor dry;
    configure(dry);
    for (auto& on : dry.rack.builtinOn)
        on = false;
    dynamics_free(dry.effects.dynamicsFx);
    dry.effects.dynamicsFx = nullptr;

    // The mix starts where prepareToPlay left it.
    ReferenceChain reference(48000.0, 0.0f), defaultOrder(48000.0, 0.0f);
    for (ReferenceChain* chain : {&reference, &defaultOrder}) {
        chain->chorusAmount = processor.parameters.getRawParameterValue("chorus")->load();
        chain->delayMix = processor.parameters.getRawParameterValue("delayMix")->load();
    }
    const float space = processor.parameters.getRawParameterValue("space")->load();

    juce::AudioBuffer<float> wet(2, 256), plain(2, 256), other(2, 256);
    juce::MidiBuffer midi;
    float closest = 0.0f, otherDifference = 0.0f, loudest = 0.0f;
    for (int block = 0; block < 40; ++block) {
        processor.processBlock(wet, midi);
        dry.processBlock(plain, midi);
        other.makeCopyOf(plain);
        reference.process(plain.getWritePointer(0), plain.getWritePointer(1), 256, space, true);
        defaultOrder.process(other.getWritePointer(0), other.getWritePointer(1), 256, space, false);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i) {
                closest = std::max(closest, std::abs(wet.getSample(ch, i) - plain.getSample(ch, i)));
                otherDifference = std::max(otherDifference, std::abs(wet.getSample(ch, i) - other.getSample(ch, i)));
                loudest = std::max(loudest, std::abs(wet.getSample(ch, i)));
            }
    }
    EXPECT_GT(loudest, 0.01f);
    EXPECT_LT(closest, 1e-4f);
    EXPECT_GT(otherDifference, 100.0f * closest);
}

TEST(ProcessorRack, ANonFiniteBlockIsSilencedAndTheInstrumentRecovers)
{
    Zembrik2Processor processor;
    prepare(processor, 44100.0, 512);
    juce::String error;
    processor.rack.fxSlots[0]->load(error, racktest::gainRef(), 44100.0, 512);
    ASSERT_TRUE(error.isEmpty()) << error;
    racktest::setParameter(*processor.rack.fxSlots[0]->instance, "Gain", 1.0f);
    {
        std::scoped_lock hold(processor.rack.rackLock);
        processor.rack.rackOrder = {100, 101, 102, 0};
    }
    processor.link.padRequest = 0;
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 4; ++i)
        processor.processBlock(buffer, midi);

    // A stage that produces non-finite samples: the gain effect with a gain that is not a number.
    processor.rack.fxSlots[0]->instance->getParameters()[0]->setValue(std::numeric_limits<float>::quiet_NaN());
    processor.processBlock(buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(buffer.getSample(ch, i), 0.0f);

    racktest::setParameter(*processor.rack.fxSlots[0]->instance, "Gain", 0.25f);
    processor.link.padRequest = 1;
    float loudest = 0.0f;
    for (int i = 0; i < 8; ++i) {
        processor.processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 512; ++k)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, k)));
        loudest = std::max(loudest, buffer.getMagnitude(0, 512));
    }
    EXPECT_GT(loudest, 0.01f);
}

} // namespace
