// The hosted-voice diagnostics: the audio thread queues a line for every note-off and note-on
// it sends a hosted instrument, without allocating, and the message thread prints them.
#include "support/alloc_counter.h"
#include "plugin/message_loop.h"

#include "processor/rack/DriveLog.h"
#include "processor/rack/InstrumentSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zembrik2;

// Everything written to a FILE, read back.
std::string contents(std::FILE* file)
{
    // Flushing first pushes buffered writes out where fgetc can see them, and rewinding starts the
    // read at the beginning, so each call returns everything ever written to the file, not just
    // what came after the last read.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text.push_back(static_cast<char>(c));
    return text;
}

// Turns a sample count into seconds at 48 kHz with three decimals, as the log's timestamps are
// written; 24000 samples gives "0.500".
std::string seconds(uint64_t samples)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(samples) / 48000.0);
    return text;
}

TEST(ThreadsDriveLog, LinesAreQueuedOnTheAudioThreadAndPrintedOnTheMessageThread)
{
    DriveLog log;
    InstrumentSlot slot; // per note, bending with the full range, no plug-in needed to drive
    slot.driveLog = &log;
    slot.setBendMode(true, 48.0f);
    slot.prepare(48000.0, 256); // its MIDI buffers reserved

    // The expected timestamps are offsets from whatever the rendered-sample counter already holds,
    // so it is read before any voice is driven.
    const uint64_t start = renderedSamples();
    VoiceSnapshots first{};
    first[0] = {true, 60.0f, 64.0f, 1}; // starts gliding up from 60 to its note 64
    VoiceSnapshots retriggered = first;
    retriggered[0] = {true, 64.0f, 67.0f, 2}; // a new note of the engine's: note-off, note-on

    // Written only by the audio thread and read after the join, so it needs no atomic.
    size_t allocations = 0;
    std::thread audio([&] {
        const zembrik::test::AllocationScope scope;
        slot.driveVoices(first, 5);
        // Moves the clock on between the two drives, which is why the first line is stamped start
        // + 5 and the later two start + 480 + 24.
        addRenderedSamples(480);
        slot.driveVoices(retriggered, 24);
        allocations = scope.count();
    });
    audio.join();
    EXPECT_EQ(allocations, 0u) << "the audio thread allocated for a line";

    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // Printing takes the lines off the queue.
    log.print(out);
    const std::string expected = seconds(start + 5) + "  v0 ON 64  bend 7509 straight 0\n"
                                 + seconds(start + 480 + 24) + "  v0 OFF 64  (sounding 1 gen 2 target 67 base 64 straight 0)\n"
                                 + seconds(start + 480 + 24) + "  v0 ON 67  bend 7680 straight 0\n";
    EXPECT_EQ(contents(out), expected);
    // The file is read back whole, so an unchanged text shows that this print wrote nothing new.
    log.print(out);
    EXPECT_EQ(contents(out), expected) << "printed lines leave the queue";
    std::fclose(out);
}

TEST(ThreadsDriveLog, AFullQueueDropsLinesUntilTheMessageThreadHasPrinted)
{
    DriveLog log;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // Ten lines more than the queue holds, with no print in between to make room.
    for (int i = 0; i < DriveLog::capacity + 10; ++i)
        log.add({0.0, 1, true, 60, 8192, false});
    log.print(out);
    std::string text = contents(out);
    // Only a full queue's worth reaches the file; the extra ten are lost.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), DriveLog::capacity);
    std::fclose(out);
}

TEST(ThreadsDriveLog, TheMessageThreadPrintsWhileTheAudioThreadQueues)
{
    DriveLog log;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);

    // Three queues' worth, so nearly all of them get through only if printing keeps draining the
    // queue while lines are added.
    constexpr int lines = 3 * DriveLog::capacity;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 0; i < lines; ++i)
            log.add({0.0, i % 8, true, 60, 8192, false});
        done = true;
    });
    // Prints while the audio thread adds; the print after the join picks up whatever was left.
    while (!done)
        log.print(out);
    audio.join();
    log.print(out);

    const std::string text = contents(out);
    const auto printed = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_GE(printed, DriveLog::capacity) << "a full queue's worth at least reaches the stream";
    EXPECT_LE(printed, lines);
    // The first line added goes into an empty queue, so it is always the first one printed.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "0.000  v0 ON 60  bend 8192 straight 0\n");
    std::fclose(out);
}

} // namespace
