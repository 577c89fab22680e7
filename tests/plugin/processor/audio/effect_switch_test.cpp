// The built-in effects' switches while a chord plays: a switched-off effect runs on through
// its fade and then not at all, its state held; switched on again it runs on from there, in
// every block. The fade's samples come from the library, whatever the blocks.
#include "plugin/processor/processor_fixture.h"

#include "fx/chorus.h"
#include "fx/delay.h"
#include "fx/reverb.h"

#include <gtest/gtest.h>

#include <functional>

// Its own namespace: the plug-in tests are compiled several files to a unit.
namespace effect_switch_test {

using namespace zembrik2;
using zembrik2::test::setPlain;

using Switched = zembrik2::test::PreparedProcessor;

// Where an effect's lines are written: the samples it ran, counted around its lines.
struct EffectCase {
    const char* name;
    int rackId;
    std::function<uint32_t(Zembrik2Processor&)> written;
    std::function<uint32_t(Zembrik2Processor&)> lineLength;
};

const EffectCase effectCases[] = {
    {"chorus", rackIdChorus, [](Zembrik2Processor& p) { return p.effects.chorusFx->writeIndex; },
     [](Zembrik2Processor& p) { return static_cast<uint32_t>(p.effects.chorusFx->lineLeft.size()); }},
    {"delay", rackIdDelay, [](Zembrik2Processor& p) { return p.effects.delayFx->writeIndex; },
     [](Zembrik2Processor& p) { return static_cast<uint32_t>(p.effects.delayFx->lineLeft.size()); }},
    {"reverb", rackIdReverb, [](Zembrik2Processor& p) { return p.effects.reverbFx->preDelayIndex; },
     [](Zembrik2Processor& p) { return static_cast<uint32_t>(p.effects.reverbFx->preDelayLine.size()); }},
};

TEST_F(Switched, AnEffectSwitchedOffRunsThroughItsFadeThenHoldsAndRunsOnWhenBack)
{
    for (const char* id : {"chorus", "delayMix", "space"})
        setPlain(processor, id, 0.4f);
    processor.link.padRequest = 0;
    play(4);
    const uint32_t fade = switch_fade_samples(44100.0);
    for (const EffectCase& c : effectCases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool>& on = processor.rack.builtinOn[static_cast<size_t>(c.rackId - rackIdChorus)];
        const uint32_t length = c.lineLength(processor);
        const auto ranSince = [&](uint32_t from) { return (c.written(processor) + length - from) % length; };

        const uint32_t before = c.written(processor);
        on = false;
        play(1);
        EXPECT_EQ(ranSince(before), fade);
        const uint32_t held = c.written(processor);
        play(3);
        EXPECT_EQ(c.written(processor), held);

        on = true;
        play(2);
        EXPECT_EQ(ranSince(held), 2u * blockSize);
    }
}

} // namespace effect_switch_test
