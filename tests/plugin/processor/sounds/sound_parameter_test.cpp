// The "sound" parameter applies a sound's oscillators on the message thread only.
#include "plugin/message_loop.h"
#include "plugin/processor/processor_fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace zembrik2;
using zembrik2::test::setPlain;

float plain(Zembrik2Processor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue(id)->load();
}

// Serves the messages waiting on the message thread.
void serveMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true)) {
    }
}

TEST(SoundParameter, OnTheMessageThreadItAppliesAtOnce)
{
    Zembrik2Processor processor;
    EXPECT_EQ(plain(processor, "osc1On"), 0.0f);
    setPlain(processor, "sound", 22); // "HOLLOW LEAD"
    EXPECT_EQ(processor.soundLoad.appliedSound.load(), 22);
    EXPECT_EQ(plain(processor, "osc1On"), 1.0f);
    EXPECT_EQ(processor.oscTables.keys()[0], "factory:HOLLOW");
}

TEST(SoundParameter, FromAnotherThreadItAppliesOnlyOnceTheMessageLoopRuns)
{
    Zembrik2Processor processor;
    std::thread host([&] { setPlain(processor, "sound", 22); });
    host.join();
    EXPECT_EQ(processor.soundLoad.appliedSound.load(), 0);
    EXPECT_EQ(plain(processor, "osc1On"), 0.0f);
    serveMessages();
    EXPECT_EQ(processor.soundLoad.appliedSound.load(), 22);
    EXPECT_EQ(plain(processor, "osc1On"), 1.0f);
}

TEST(SoundParameter, NothingIsAppliedWhileAStateLoads)
{
    Zembrik2Processor processor;
    processor.soundLoad.loading = true;
    setPlain(processor, "sound", 22);
    std::thread host([&] { setPlain(processor, "sound", 21); });
    host.join();
    serveMessages();
    EXPECT_EQ(processor.soundLoad.appliedSound.load(), 0);
    EXPECT_EQ(plain(processor, "osc1On"), 0.0f);
}

// The update a host's change leaves pending goes with the processor: serving the messages
// after it is gone must not reach it.
TEST(SoundParameter, DestructionWithAnUpdatePendingIsSafe)
{
    {
        Zembrik2Processor processor;
        std::thread host([&] { setPlain(processor, "sound", 22); });
        host.join();
        EXPECT_EQ(plain(processor, "sound"), 22.0f);
        EXPECT_EQ(processor.soundLoad.appliedSound.load(), 0) << "the update is still pending when the processor goes";
    }
    serveMessages();
}

} // namespace
