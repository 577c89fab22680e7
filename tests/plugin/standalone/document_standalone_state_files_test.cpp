// The state files of the standalone window's options menu, as our patched copy of JUCE's window
// reads and writes them: a file the player picks is read only when it is a regular file of a
// state's size, so that a pipe or a device returns at once; a save onto a full disk keeps the
// earlier file whole.
#include "plugin/processor/documents/document_fixtures.h"
#include "plugin/wavetables/wavetable_fixtures.h"
#include "support/resource_limits.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "juce-patched/juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

using juce::StandalonePluginHolder;
using zembrik::test::Watchdog;

struct StandaloneStateFiles : ::testing::Test {
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();
    Watchdog watchdog;

    void SetUp() override { ASSERT_TRUE(folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }
};

juce::MemoryBlock bytesOf(const char* text) { return {text, std::strlen(text)}; }

TEST_F(StandaloneStateFiles, OnlyARegularFileOfAStatesSizeIsRead)
{
    const auto state = folder.getChildFile("state.bin");
    ASSERT_TRUE(state.replaceWithData("state", 5));
    juce::MemoryBlock read;
    EXPECT_TRUE(StandalonePluginHolder::readStateFile(state, read));
    EXPECT_EQ(read, bytesOf("state"));

    const auto pipe = folder.getChildFile("pipe");
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto huge = folder.getChildFile("huge");
    ASSERT_TRUE(huge.create());
    // Sparse: it takes no room on the disk.
    ASSERT_EQ(::truncate(huge.getFullPathName().toRawUTF8(), off_t{65} * 1024 * 1024), 0);
    const juce::File refused[] = {pipe, juce::File("/dev/zero"), huge, folder, folder.getChildFile("missing")};
    for (const auto& file : refused) {
        watchdog.start(("reading " + file.getFullPathName()).toStdString());
        juce::MemoryBlock none;
        EXPECT_FALSE(StandalonePluginHolder::readStateFile(file, none)) << file.getFullPathName();
    }
}

TEST_F(StandaloneStateFiles, ASaveOntoAFullDiskKeepsTheEarlierFile)
{
    const auto target = folder.getChildFile("state.bin");
    const juce::MemoryBlock earlier(1000, true);
    ASSERT_TRUE(StandalonePluginHolder::writeStateFile(target, earlier));

    juce::MemoryBlock larger(4000);
    larger.fillWith(7);
    {
        const zembrik::test::FullDiskScope full(2000);
        EXPECT_FALSE(StandalonePluginHolder::writeStateFile(target, larger));
    }
    juce::MemoryBlock kept;
    ASSERT_TRUE(target.loadFileAsData(kept));
    EXPECT_EQ(kept, earlier);
    kept.reset();
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1) << "nothing beside it";

    EXPECT_TRUE(StandalonePluginHolder::writeStateFile(target, larger));
    ASSERT_TRUE(target.loadFileAsData(kept));
    EXPECT_EQ(kept, larger);
}

} // namespace
