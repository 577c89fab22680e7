// Writing a file whole or not at all: the bytes replace the earlier file exactly, and every way
// the write can fail (the disk filling part-way through among them) leaves the earlier file as
// it was and nothing else in the folder.
#include "processor/documents/WholeFileWrite.h"

#include "support/resource_limits.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace {

using zembrik::test::FullDiskScope;
using zembrik::test::ResourceLimitScope;
using zembrik2::writeWholeFile;

// A fresh folder of the temporary folder, removed with what it holds.
class WholeFileFolder {
public:
    WholeFileFolder() : folder(juce::File::createTempFile("whole-file"))
    {
        EXPECT_TRUE(folder.createDirectory());
    }
    ~WholeFileFolder() { folder.deleteRecursively(); }
    WholeFileFolder(const WholeFileFolder&) = delete;
    WholeFileFolder& operator=(const WholeFileFolder&) = delete;

    juce::File file(const char* name) const { return folder.getChildFile(name); }

    // The names of what the folder holds, at its top and below.
    juce::StringArray contents() const
    {
        juce::StringArray names;
        for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, true))
            names.add(entry.getRelativePathFrom(folder));
        names.sort(false);
        return names;
    }

private:
    juce::File folder;
};

juce::MemoryBlock bytesOfFile(const juce::File& file)
{
    juce::MemoryBlock block;
    EXPECT_TRUE(file.loadFileAsData(block)) << file.getFullPathName();
    return block;
}

// Bytes no run of a repeated piece would pass for, with NULs among them.
juce::MemoryBlock patternBytes(size_t size)
{
    juce::MemoryBlock block(size);
    auto* data = static_cast<uint8_t*>(block.getData());
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>((i * 7919u) >> 3);
    return block;
}

juce::Result writeBlock(const juce::File& target, const juce::MemoryBlock& bytes)
{
    return writeWholeFile(target, bytes.getData(), bytes.getSize());
}

TEST(WholeFileWrite, TheBytesReplaceTheFileExactly)
{
    WholeFileFolder folder;
    const juce::File target = folder.file("target.bin");
    for (const size_t size : {size_t(0), size_t(1), size_t(300000)}) {
        const auto bytes = patternBytes(size);
        ASSERT_TRUE(writeBlock(target, bytes).wasOk()) << size;
        EXPECT_EQ(bytesOfFile(target), bytes) << size;
        EXPECT_EQ(folder.contents(), juce::StringArray("target.bin")) << size << ": nothing beside the file";
    }

    // Made as the framework makes files: readable by others unless the umask says otherwise.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u & ~mask);
}

TEST(WholeFileWrite, AFailedWriteKeepsTheEarlierFileAndLeavesNothingBehind)
{
    const auto earlier = patternBytes(1000);
    const auto bytes = patternBytes(200000);
    struct FailureCase {
        const char* what;
        const char* target;
        std::function<juce::Result(const juce::File&)> write;
    };
    const FailureCase cases[] = {
        {"the disk fills part-way", "target.bin",
         [&](const juce::File& target) {
             const FullDiskScope full(100000);
             return writeBlock(target, bytes);
         }},
        {"the disk is full", "target.bin",
         [&](const juce::File& target) {
             const FullDiskScope full(0);
             return writeBlock(target, bytes);
         }},
        {"no file can be opened", "target.bin",
         [&](const juce::File& target) {
             const ResourceLimitScope noMoreFiles(RLIMIT_NOFILE, 0);
             return writeBlock(target, bytes);
         }},
        {"the target is a folder that holds a file", "folder/inside",
         [&](const juce::File& target) { return writeBlock(target.getParentDirectory(), bytes); }},
        {"the folder is missing", "target.bin",
         [&](const juce::File& target) { return writeBlock(target.getSiblingFile("missing").getChildFile("new.bin"), bytes); }},
        {"no file is named", "target.bin", [&](const juce::File&) { return writeBlock(juce::File(), bytes); }},
    };
    for (const auto& c : cases) {
        WholeFileFolder folder;
        const juce::File target = folder.file(c.target);
        ASSERT_TRUE(target.getParentDirectory().createDirectory());
        ASSERT_TRUE(target.replaceWithData(earlier.getData(), earlier.getSize()));
        const juce::StringArray before = folder.contents();

        const juce::Result result = c.write(target);
        EXPECT_TRUE(result.failed()) << c.what;
        EXPECT_TRUE(result.getErrorMessage().isNotEmpty()) << c.what;
        EXPECT_EQ(bytesOfFile(target), earlier) << c.what;
        EXPECT_EQ(folder.contents(), before) << c.what << ": something is left behind";
    }
}

} // namespace
