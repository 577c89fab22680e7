// Runs the plug-in tests with JUCE's message thread set up on the main thread.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv)
{
    // Like any host: a write to a pipe whose reader went away (a hosted plug-in's own message
    // queue as it unloads) is an error to answer, not a reason to end the process.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
