// The Standard MIDI File of a progression: its exact bytes, the beat grid the chords are put
// on, and the private folder it is written to, where a failed write hands back no file and
// the player's text.
#include "processor/documents/PrivateTemporaryFolder.h"
#include "processor/chords/ProgressionMidiFile.h"
#include "support/resource_limits.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace {

using namespace zembrik2;
using zembrik::test::FullDiskScope;
using zembrik::test::ResourceLimitScope;

using Bytes = std::vector<uint8_t>;

// This copies the block's bytes so that EXPECT_EQ can compare and print them.
Bytes bytesOf(const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const uint8_t*>(block.getData());
    return Bytes(data, data + block.getSize());
}

// This writes the progression to memory and expects the writer to report success.
Bytes midiBytes(const Progression& progression)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE(writeProgressionMidi(progression, out));
    return bytesOf(out.getMemoryBlock());
}

Bytes fileBytes(const juce::File& file)
{
    juce::MemoryBlock block;
    EXPECT_TRUE(file.loadFileAsData(block)) << file.getFullPathName();
    return bytesOf(block);
}

// This builds a progression with the given title, steps and length, and the remaining fields empty
// or zero.
Progression progression(const char* title, std::vector<ProgressionStep> steps, double length)
{
    return {title, "", 0, 0.0f, 0.0f, 0.0f, 0.0f, length, std::move(steps)};
}

TEST(ProgressionMidiFile, ExactBytesOfAKnownProgression)
{
    // Two chords 2 s (4 beats) apart sharing note 64: one bar each.
    const Progression p = progression("Tiny's", {{0.0, {60, 64}}, {2.0, {62, 64}}}, 4.0);

    const Bytes track = {
        0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x01, 0x60,  // 4/4
        0x00, 0xFF, 0x03, 0x10, 'Z', 'e', 'm', 'b', 'r', 'i', 'k', ' ', '-', ' ', 'T', 'i', 'n', 'y', '\'', 's',
        0x00, 0x90, 0x3C, 0x64,   // chord 1 at 0
        0x00, 0x40, 0x64,         // running status
        0x9E, 0x00, 0x80, 0x3C, 0x00,  // 3840 ticks later its note-offs...
        0x00, 0x40, 0x00,
        0x00, 0x90, 0x3E, 0x64,   // ...before the next chord's note-ons
        0x00, 0x40, 0x64,
        0x9E, 0x00, 0x80, 0x3E, 0x00,
        0x00, 0x40, 0x00,
        0x00, 0xFF, 0x2F, 0x00,   // end of track
    };
    // The header chunk is followed by the track chunk's tag. The track's length is appended next.
    Bytes expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x03, 0xC0, 'M', 'T', 'r', 'k'};
    const auto length = static_cast<uint32_t>(track.size());
    // The chunk length is stored as four bytes, most significant first.
    for (int shift : {24, 16, 8, 0})
        expected.push_back(static_cast<uint8_t>(length >> shift));
    expected.insert(expected.end(), track.begin(), track.end());

    EXPECT_EQ(midiBytes(p), expected);
}

// starts and length are in seconds, two beats each (4.8 s is 9.6 beats). unit, beats and end are
// whole beats on the grid.
struct GridCase {
    const char* what;
    std::vector<double> starts;
    double length;
    int unit;
    std::vector<int> beats;
    int end;
};

// For the half-unit case: starts 0, 2 and 7 with length 9 give steps of 4, 10 and 4 beats, and the
// unit is 4. 10/4 = 2.5 rounds to 3 units, so the starts are 0, 4 and 16 and the end is 20. For
// the median case the steps are 2, 3, 12 and 16 beats; the third smallest, 12, gives unit 16.
TEST(ProgressionMidiFile, StepsLandOnAGridOfWholeUnits)
{
    // In the short-step case the steps are 8, 8, 1 and 8 beats. The 1-beat step still takes a
    // whole unit of 8. With no steps the unit is 8 and the end is 0.
    const GridCase cases[] = {
        {"9.6 beats each: unit 8", {0.0, 4.8, 9.6}, 14.4, 8, {0, 8, 16}, 24},
        {"steps 2 s apart: one bar each", {0.0, 2.0, 4.0, 6.0}, 8.0, 4, {0, 4, 8, 12}, 16},
        {"a short step still lasts one unit", {0.0, 4.0, 8.0, 8.5}, 12.5, 8, {0, 8, 16, 24}, 32},
        {"four steps: the third smallest is the median", {0.0, 1.0, 2.5, 8.5}, 16.5, 16, {0, 16, 32, 48}, 64},
        {"half units round away from zero", {0.0, 2.0, 7.0}, 9.0, 4, {0, 4, 16}, 20},
        {"the first chord starts at 0", {3.0, 5.0}, 7.0, 4, {0, 4}, 8},
        {"no steps", {}, 10.0, 8, {}, 0},
    };
    for (const auto& c : cases) {
        std::vector<ProgressionStep> steps;
        for (double start : c.starts)
            steps.push_back({start, {60}});
        const ProgressionGrid grid = progressionGrid(progression("Grid", steps, c.length));
        EXPECT_EQ(grid.unit, c.unit) << c.what;
        EXPECT_EQ(grid.starts, c.beats) << c.what;
        EXPECT_EQ(grid.end, c.end) << c.what;
    }
}

TEST(ProgressionMidiFile, StepTimesBecomeTicks)
{
    // The step at 9.6 s has no notes. It lasts 4.8 beats, which becomes one unit.
    const Progression p = progression("Ticks", {{0.0, {48, 55}}, {4.8, {50}}, {9.6, {}}, {12.0, {53}}}, 16.8);
    juce::MidiMessageSequence sequence = progressionSequence(p);
    std::vector<std::pair<int, double>> ons, offs;
    for (const auto* event : sequence) {
        if (event->message.isNoteOn())
            ons.emplace_back(event->message.getNoteNumber(), event->message.getTimeStamp());
        if (event->message.isNoteOff())
            offs.emplace_back(event->message.getNoteNumber(), event->message.getTimeStamp());
    }
    // d = 9.6, 9.6, 4.8, 9.6 beats: unit 8; the empty step only advances the time.
    EXPECT_EQ(ons, (std::vector<std::pair<int, double>>{{48, 0}, {55, 0}, {50, 7680}, {53, 23040}}));
    // Each note-off lands where the next step begins. One 8-beat unit is 7680 ticks, so each beat
    // is 960 ticks.
    EXPECT_EQ(offs, (std::vector<std::pair<int, double>>{{48, 7680}, {55, 7680}, {50, 15360}, {53, 30720}}));
}

// Points TMPDIR at a fresh folder for as long as it lives.
class TempDirScope {
public:
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array. It creates a
    // new folder, and the previous TMPDIR is saved before it is replaced.
    TempDirScope()
    {
        char pattern[] = "/tmp/zembrik-midi-XXXXXX";
        root = juce::File(juce::String(::mkdtemp(pattern)));
        if (const char* old = std::getenv("TMPDIR"))
            previous = old;
        ::setenv("TMPDIR", root.getFullPathName().toRawUTF8(), 1);
    }
    // This puts TMPDIR back as it was, or unsets it if it was unset, then removes everything made
    // under the root.
    ~TempDirScope()
    {
        if (previous)
            ::setenv("TMPDIR", previous->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        root.deleteRecursively();
    }
    // Copying is deleted so that only one object restores TMPDIR and deletes the root.
    TempDirScope(const TempDirScope&) = delete;
    TempDirScope& operator=(const TempDirScope&) = delete;

    juce::File folder() const { return root; }
    // This is where the writer is expected to keep its files: a child of TMPDIR named with the
    // effective user id.
    juce::File privateFolder() const { return root.getChildFile("Zembrik-" + juce::String(::geteuid())); }

private:
    juce::File root;
    // It is empty when TMPDIR was unset before the scope began.
    std::optional<std::string> previous;
};

// Every failed write must give exactly this text.
const juce::String midiWriteFailure = "Zembrik could not write the progression's MIDI file in the temporary folder.";

// Writes progression index, expecting success: the error stays empty.
juce::File writtenProgressionFile(int index)
{
    // The error is seeded with text so the check below shows the writer clears it on success.
    juce::String error = "stale";
    const juce::File file = writeProgressionMidiFile(error, index);
    EXPECT_TRUE(error.isEmpty()) << error;
    return file;
}

mode_t modeOf(const juce::File& file)
{
    // lstat reports a link itself rather than its target. The mask keeps the permission and
    // special bits and drops the file type.
    struct stat info {};
    EXPECT_EQ(::lstat(file.getFullPathName().toRawUTF8(), &info), 0);
    return info.st_mode & 07777;
}

TEST(ProgressionMidiFile, WritesIntoAPrivateFolderAndReplacesAnEarlierFile)
{
    TempDirScope tmp;
    const auto& table = buildProgressions();
    const juce::File file = writtenProgressionFile(0);
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(file.getParentDirectory(), tmp.privateFolder());
    EXPECT_EQ(modeOf(tmp.privateFolder()), 0700u);
    EXPECT_EQ(file.getFileName(), "Zembrik - " + juce::String(table[0].title) + ".mid");
    EXPECT_EQ(fileBytes(file), midiBytes(table[0]));

    // The file is overwritten with foreign bytes. The second write must return the same path and
    // restore the MIDI bytes.
    ASSERT_TRUE(file.replaceWithText("stale"));
    EXPECT_EQ(writtenProgressionFile(0), file);
    EXPECT_EQ(fileBytes(file), midiBytes(table[0]));
    EXPECT_EQ(tmp.privateFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1)
        << "no temporary file is left behind";

    // Indexes out of range give the first and last progressions.
    EXPECT_EQ(writtenProgressionFile(-5).getFileName(), "Zembrik - " + juce::String(table.front().title) + ".mid");
    EXPECT_EQ(writtenProgressionFile(999).getFileName(), "Zembrik - " + juce::String(table.back().title) + ".mid");
}

TEST(ProgressionMidiFile, ATitleWithAnApostropheKeepsIt)
{
    TempDirScope tmp;
    const auto& table = buildProgressions();
    // The loop keeps the last title that has an apostrophe. The test needs at least one.
    int index = -1;
    for (size_t i = 0; i < table.size(); ++i)
        if (juce::String(table[i].title).containsChar('\''))
            index = static_cast<int>(i);
    ASSERT_GE(index, 0);
    const juce::File file = writtenProgressionFile(index);
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(file.getFileName(), "Zembrik - " + juce::String(table[static_cast<size_t>(index)].title) + ".mid");
    juce::FileInputStream in(file);
    juce::MidiFile read;
    // Reading the file back with JUCE's own MIDI reader checks that the track name holds the
    // apostrophe unchanged.
    ASSERT_TRUE(read.readFrom(in));
    bool named = false;
    for (const auto* event : *read.getTrack(0))
        named |= event->message.isTrackNameEvent()
                 && event->message.getTextFromTextMetaEvent() == "Zembrik - " + juce::String(table[static_cast<size_t>(index)].title);
    EXPECT_TRUE(named);
}

TEST(ProgressionMidiFile, AFolderOpenToOthersIsClosedFirst)
{
    TempDirScope tmp;
    ASSERT_TRUE(tmp.privateFolder().createDirectory());
    // The folder is opened to all users before the write, so the write must narrow it to 0700.
    ASSERT_EQ(::chmod(tmp.privateFolder().getFullPathName().toRawUTF8(), 0777), 0);
    EXPECT_TRUE(writtenProgressionFile(1).existsAsFile());
    EXPECT_EQ(modeOf(tmp.privateFolder()), 0700u);
}

// Every way the write can fail gives an invalid file, never one that may be stale or foreign,
// and the player's text; nothing is left behind in the private folder.
TEST(ProgressionMidiFile, AFailedWriteGivesAnInvalidFileAndItsText)
{
    const auto& table = buildProgressions();
    const juce::String name = "Zembrik - " + juce::String(table[0].title) + ".mid";
    struct FailureCase {
        const char* what;
        std::function<void(TempDirScope&)> arrange; // makes the write fail
        std::function<void()> write;                // the write, under the failure's conditions
    };
    juce::String error;
    juce::File file;
    // error and file are captured by reference, so the loop below sees the results of whichever
    // case ran last.
    const auto write = [&] {
        error = "stale";
        file = writeProgressionMidiFile(error, 0);
    };
    const FailureCase cases[] = {
        {"a link in the folder's place",
         [](TempDirScope& tmp) {
             const juce::File elsewhere = tmp.folder().getChildFile("elsewhere");
             ASSERT_TRUE(elsewhere.createDirectory());
             ASSERT_TRUE(elsewhere.createSymbolicLink(tmp.privateFolder(), true));
         },
         write},
        {"a folder of another user",
         [](TempDirScope& tmp) {
             ASSERT_TRUE(tmp.privateFolder().createDirectory());
             ASSERT_EQ(::chown(tmp.privateFolder().getFullPathName().toRawUTF8(), ::geteuid() + 4321, static_cast<gid_t>(-1)), 0);
         },
         write},
        {"no temporary folder",
         [](TempDirScope& tmp) {
             const juce::File notAFolder = tmp.folder().getChildFile("file");
             // TMPDIR now names a plain file, so no folder can be made under it.
             ASSERT_TRUE(notAFolder.replaceWithText("x"));
             ::setenv("TMPDIR", notAFolder.getFullPathName().toRawUTF8(), 1);
         },
         write},
        {"the target cannot be replaced",
         [&name](TempDirScope& tmp) {
             ASSERT_TRUE(tmp.privateFolder().createDirectory());
             // A folder already holds the target's name, so no file can take its place.
             ASSERT_TRUE(tmp.privateFolder().getChildFile(name).createDirectory());
         },
         write},
        // Nothing can be opened for writing in the folder, whoever runs the test.
        {"no file can be opened in the folder",
         [](TempDirScope& tmp) { ASSERT_TRUE(tmp.privateFolder().createDirectory()); },
         [&] {
             // A limit of zero open files makes every new open fail while the scope lasts.
             const ResourceLimitScope noMoreFiles(RLIMIT_NOFILE, 0);
             write();
         }},
        // The file opens but its bytes cannot be stored (a full disk, a quota).
        {"the bytes cannot be stored",
         [](TempDirScope& tmp) { ASSERT_TRUE(tmp.privateFolder().createDirectory()); },
         [&] {
             // The scope lets no bytes be stored while the write runs, and it ends before the
             // checks.
             const FullDiskScope noBytes(0);
             write();
         }},
    };
    // Each case gets a new TMPDIR, so one case's leftovers cannot decide another.
    for (const auto& c : cases) {
        TempDirScope tmp;
        c.arrange(tmp);
        c.write();
        EXPECT_EQ(file, juce::File()) << c.what;
        EXPECT_EQ(error, midiWriteFailure) << c.what;
        // The count is skipped when the private path is a link or was never made, as in the link
        // and no-folder cases.
        if (tmp.privateFolder().isDirectory() && !tmp.privateFolder().isSymbolicLink()) {
            EXPECT_EQ(tmp.privateFolder().getNumberOfChildFiles(juce::File::findFiles), 0) << c.what << ": a file is left";
        }
        EXPECT_EQ(tmp.folder().getChildFile("elsewhere").getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0)
            << c.what << ": nothing is written through the link";
    }

    // A write that succeeds after a failure empties the error.
    TempDirScope tmp;
    // writtenProgressionFile also checks that the "stale" seed was cleared.
    EXPECT_TRUE(writtenProgressionFile(0).existsAsFile());
}

// A disk that fills up part-way through the write fails it like any other failure, and the file
// an earlier drag handed on stays as it was, for the program that may still be reading it.
TEST(ProgressionMidiFile, AFailedWriteKeepsTheEarlierFileWhole)
{
    TempDirScope tmp;
    const auto& table = buildProgressions();
    const juce::File file = writtenProgressionFile(0);
    ASSERT_TRUE(file.existsAsFile());
    juce::String error;
    {
        // The block ends the limit before the checks read the file. Half the file's size lets the
        // write start and then fail.
        const FullDiskScope halfTheBytes(midiBytes(table[0]).size() / 2);
        EXPECT_EQ(writeProgressionMidiFile(error, 0), juce::File());
    }
    EXPECT_EQ(error, midiWriteFailure);
    // The file written before the failure keeps its complete bytes.
    EXPECT_EQ(fileBytes(file), midiBytes(table[0]));
    // No partial or temporary file is left beside it.
    EXPECT_EQ(tmp.privateFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1) << "nothing beside it";
}

} // namespace
