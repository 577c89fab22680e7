/*
 * Exercises wavetable_load_file and read_table_file on files written to a temporary directory. The
 * reader is picked by the file's extension, in any letter case, and the returned code tells the
 * outcome: 0 when a table came back, 1 when the path could not be read, 2 when the file is over 64
 * MiB, 3 when the content does not parse for the reader its extension picked, and 5 when the
 * extension is neither. loadError and nameOf wrap the C interface so that each test states only
 * the code or the name it expects.
 */
#include "wt/lib.h"

#include "support/table_fixtures.h"
#include "zembrik_dsp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

using namespace zembrik::dsp;
using namespace zembrik::test;

namespace {

// 2048 samples of 8192 read back as 8192 / 32768 = 0.25, the value the extension test looks for in
// the first frame.
Bytes smallWav() { return mono16Wav(std::vector<int>(2048, 8192)); }

// The error starts at -1 so that a load which never writes it cannot pass as 0. Every call also
// checks that a null table comes with a nonzero code and a table with 0.
int loadError(const std::string& path)
{
    int error = -1;
    RawWavetable* table = wavetable_load_file(path.c_str(), &error);
    EXPECT_EQ(table == nullptr, error != 0) << path;
    wavetable_free(table);
    return error;
}

// The first call, with no buffer, gives the name's length. The string is sized to it, and the
// second call is allowed one byte more for the terminator that std::string keeps past its end:
// "Soft Pad" has 8 characters and the call gets 9.
std::string nameOf(const RawWavetable* table)
{
    std::string name(wavetable_name(table, nullptr, 0), '\0');
    wavetable_name(table, name.data(), name.size() + 1);
    return name;
}

} // namespace

// The name is the file name without its last extension only, so "a.b.wav" gives "a.b", and the
// accented name comes back byte for byte.
TEST(TableFileLoad, DispatchesOnTheExtensionInAnyCase)
{
    TempDir dir;
    const struct {
        const char* file;
        const char* name;
    } cases[] = {{"TABLE.WAV", "TABLE"}, {"table.Wav", "table"}, {"a.b.wav", "a.b"}, {"Ünï.wav", "Ünï"}};
    for (const auto& c : cases) {
        int error = -1;
        RawWavetable* table = wavetable_load_file(dir.write(c.file, smallWav()).c_str(), &error);
        ASSERT_NE(table, nullptr) << c.file;
        EXPECT_EQ(error, 0);
        EXPECT_EQ(nameOf(table), c.name);
        ASSERT_EQ(wavetable_frame_count(table), 1);
        EXPECT_EQ(wavetable_frame(table, 0)[5], 0.25f);
        wavetable_free(table);
    }

    // The name keeps its space and loses ".VitalTable". Even an empty group list is expected to
    // give 33 frames.
    const std::string vital = dir.write("Soft Pad.VitalTable", bytesOf(R"({"groups": []})"));
    int error = -1;
    RawWavetable* table = wavetable_load_file(vital.c_str(), &error);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(nameOf(table), "Soft Pad");
    EXPECT_EQ(wavetable_frame_count(table), 33);
    wavetable_free(table);

    // The reader follows the extension, not the content.
    EXPECT_EQ(loadError(dir.write("wave.vitaltable", smallWav())), 3);
    EXPECT_EQ(loadError(dir.write("doc.wav", bytesOf("{}"))), 3);
}

TEST(TableFileLoad, OtherExtensionsGiveCode5WithoutOpeningTheFile)
{
    TempDir dir;
    // None of these exist: code 5, not 1, shows they were never opened.
    for (const char* file : {"table.wave", "table", ".wav", "table.wav.txt", "table.", "dir.wav/"})
        EXPECT_EQ(loadError(dir.file(file)), 5) << file;
    // A FIFO with another extension is not even looked at (opening it would block).
    const std::string fifo = dir.file("pipe.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(loadError(fifo), 5);
}

// Each of these paths fails before any parsing: it is missing, a folder, a device behind a link, a
// dangling link, a null pointer, or a name that is not valid UTF-8.
TEST(TableFileLoad, UnreadablePathsGiveCode1)
{
    TempDir dir;
    EXPECT_EQ(loadError(dir.file("missing.wav")), 1);
    std::filesystem::create_directory(dir.file("folder.wav"));
    EXPECT_EQ(loadError(dir.file("folder.wav")), 1);
    // A device behind a table's name: refused, not read.
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.wav"));
    EXPECT_EQ(loadError(dir.file("zero.wav")), 1);
    std::filesystem::create_symlink(dir.file("nowhere.wav"), dir.file("dangling.wav"));
    EXPECT_EQ(loadError(dir.file("dangling.wav")), 1);

    int error = -1;
    EXPECT_EQ(wavetable_load_file(nullptr, &error), nullptr);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(wavetable_load_file(nullptr, nullptr), nullptr);  // no error pointer: still fine
    // The file does exist, so code 1 comes from the name itself, since a lone 0xFF byte is never
    // valid UTF-8.
    const std::string invalid = dir.write("bad\xFF.wav", smallWav());
    EXPECT_EQ(loadError(invalid), 1);
    // 0xC3 opens a two-byte UTF-8 sequence, but '.' follows it, so the name is broken before the
    // extension is reached.
    EXPECT_EQ(wavetable_load_file((dir.file("x") + "\xC3.wav").c_str(), &error), nullptr);
    EXPECT_EQ(error, 1);

    // Success without an error pointer.
    RawWavetable* table = wavetable_load_file(dir.write("fine.wav", smallWav()).c_str(), nullptr);
    EXPECT_NE(table, nullptr);
    wavetable_free(table);
}

TEST(TableFileLoad, AFifoNamedLikeATableDoesNotBlock)
{
    TempDir dir;
    const std::string fifo = dir.file("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The load runs on its own thread, so an open that blocks on the FIFO cannot hang the test
    // thread past the five-second wait.
    auto pending = std::async(std::launch::async, [&] { return loadError(fifo); });
    if (pending.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Release the reader that waits for a writer, so that the test ends.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        ADD_FAILURE() << "loading a FIFO blocked";
    }
    EXPECT_EQ(pending.get(), 1);
}

TEST(TableFileLoad, SizeLimitIsExactly64MiB)
{
    TempDir dir;
    // Sparse files: a WAV header whose data runs on in zeros to the size wanted.
    RiffChunk data = dataChunk({});
    // The data chunk claims far more than the file holds, so only the file's real size decides how
    // much is read.
    data.declaredSize = 0x7FFFFFFE;
    const Bytes header = riffWave({fmtChunk(kWavPcm, 1, 16), data});

    const std::string exact = dir.write("exact.wav", header);
    // 67108864 is 64 × 1024 × 1024: a file of exactly this size still loads.
    std::filesystem::resize_file(exact, 67108864);
    int error = -1;
    RawWavetable* table = wavetable_load_file(exact.c_str(), &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(wavetable_frame_count(table), 256);  // 1,048,576 samples read of the 33 million
    wavetable_free(table);

    const std::string over = dir.write("over.wav", header);
    // One byte over the limit gives code 2 and not a parse failure.
    std::filesystem::resize_file(over, 67108865);
    EXPECT_EQ(loadError(over), 2);

    const std::string vital = dir.write("over.vitaltable", bytesOf("{}"));
    // The same limit holds for the JSON reader, checked before its content counts.
    std::filesystem::resize_file(vital, 67108865);
    EXPECT_EQ(loadError(vital), 2);
}

TEST(TableFileLoad, ReadsWhatTheFileHoldsNotWhatItsSizeClaims)
{
    // Files of the process file system report a size of 0 but have content.
    const TableFileBytes status = read_table_file("/proc/self/status");
    ASSERT_EQ(status.error, TableFileError::none);
    EXPECT_NE(std::string(status.bytes.begin(), status.bytes.end()).find("Name:"), std::string::npos);

    TempDir dir;
    // An empty file is read without error. Loading it still fails with 3, since there is no WAV in
    // it.
    const TableFileBytes empty = read_table_file(dir.write("empty.wav", {}));
    EXPECT_EQ(empty.error, TableFileError::none);
    EXPECT_TRUE(empty.bytes.empty());
    EXPECT_EQ(loadError(dir.file("empty.wav")), 3);
}
