// The settings file of the standalone window, opened through the document guard: a file JUCE's
// reader must not be given is moved aside whole, returns at once and leaves the settings empty;
// a file as the window writes it is read and stays where it is.
#include "plugin/processor/documents/document_fixtures.h"
#include "plugin/wavetables/wavetable_fixtures.h"
#include "support/resource_limits.h"

#include "standalone/StandaloneSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using namespace zembrik2ui;
using zembrik::test::CraftedDocument;
using zembrik::test::TempHome;
using zembrik::test::Watchdog;
using zembrik::test::writeBytes;

std::string contentOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        return {};
    return std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

std::string withState(const std::string& encoded)
{
    return "<PROPERTIES><VALUE name=\"windowX\" val=\"40\"/><VALUE name=\"filterState\" val=\"" + encoded
         + "\"/></PROPERTIES>";
}

struct StandaloneSettingsFile : ::testing::Test {
    TempHome home;
    Watchdog watchdog;
    const juce::File file = standaloneSettingsOptions().getDefaultFile();
    const juce::File aside = file.getSiblingFile("Zembrik.settings.unreadable");
};

// The file the program kept with JUCE's own application, so that a player's audio set-up stays.
TEST_F(StandaloneSettingsFile, IsTheOneTheProgramKeptBefore)
{
    EXPECT_EQ(file, home.file().getChildFile(".config/Zembrik.settings"));
}

TEST_F(StandaloneSettingsFile, ACraftedFileIsMovedAsideWholeAndTheSettingsStartEmpty)
{
    auto documents = zembrik::test::craftedXml("PROPERTIES");
    documents.push_back({"a value JUCE would parse at the next save",
                         "<PROPERTIES><VALUE name=\"audioSetup\" val=\"&lt;a&gt;&lt;?p?&gt;x&lt;/a&gt;\"/></PROPERTIES>"});
    // The window decodes the instrument's state at every start into a block of the size written
    // before the full stop.
    documents.push_back({"a state that claims a negative size", withState("-1.AAAA")});
    documents.push_back({"a state that claims two hundred million bytes", withState("200000000.AAAA")});
    documents.push_back({"a state that claims one byte more than it holds", withState("4.AAAAA")});
    for (const auto& document : documents) {
        writeBytes(file, document.bytes);
        watchdog.start(std::string("opening settings with ") + document.what);
        const StandaloneSettings settings = openStandaloneSettings();
        EXPECT_TRUE(settings.refused) << document.what;
        EXPECT_EQ(settings.setAsideAs, aside) << document.what;
        EXPECT_EQ(contentOf(aside), document.bytes) << document.what;
        EXPECT_FALSE(file.exists()) << document.what;
        EXPECT_TRUE(settings.properties->getAllProperties().getAllKeys().isEmpty()) << document.what;
        ASSERT_TRUE(aside.deleteFile());
    }
}

TEST_F(StandaloneSettingsFile, APipeIsMovedAsideUnopened)
{
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0600), 0);
    watchdog.start("opening settings from a pipe");
    const StandaloneSettings settings = openStandaloneSettings();
    EXPECT_TRUE(settings.refused);
    EXPECT_EQ(settings.setAsideAs, aside);
    EXPECT_FALSE(file.exists());
}

TEST_F(StandaloneSettingsFile, AnEarlierRefusedFileIsKept)
{
    writeBytes(aside, "earlier");
    writeBytes(file, withState("-1.AAAA"));
    const StandaloneSettings settings = openStandaloneSettings();
    EXPECT_TRUE(settings.refused);
    EXPECT_NE(settings.setAsideAs, aside);
    EXPECT_EQ(contentOf(settings.setAsideAs), withState("-1.AAAA"));
    EXPECT_EQ(contentOf(aside), "earlier");
}

TEST_F(StandaloneSettingsFile, AFileAsTheWindowWritesItIsReadAndStays)
{
    juce::MemoryBlock state;
    state.append("a state", 7);
    {
        juce::PropertiesFile written(standaloneSettingsOptions());
        juce::XmlElement audio("DEVICESETUP");
        audio.setAttribute("deviceType", "ALSA");
        written.setValue("audioSetup", &audio);
        written.setValue("filterState", state.toBase64Encoding());
        written.setValue("windowX", 40);
        ASSERT_TRUE(written.save());
    }
    const std::string before = contentOf(file);
    const StandaloneSettings settings = openStandaloneSettings();
    EXPECT_FALSE(settings.refused);
    EXPECT_EQ(settings.setAsideAs, juce::File());
    EXPECT_EQ(settings.properties->getIntValue("windowX"), 40);
    EXPECT_EQ(settings.properties->getValue("filterState"), state.toBase64Encoding());
    const auto audio = settings.properties->getXmlValue("audioSetup");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->getStringAttribute("deviceType"), "ALSA");
    EXPECT_EQ(contentOf(file), before);
    EXPECT_FALSE(aside.exists());
}

// The window saves its set-up as it changes it; a save onto a disk that fills up part-way keeps
// the earlier file whole, so that the next start reads it instead of setting it aside, and leaves
// nothing beside it; once there is room again, the change is saved, in JUCE's own format.
TEST_F(StandaloneSettingsFile, EachChangeIsSavedWholeOrNotAtAll)
{
    {
        const StandaloneSettings settings = openStandaloneSettings();
        settings.properties->setValue("windowX", 40);
        settings.properties->setValue("filterState", juce::String::repeatedString("A", 4000));
    }
    const std::string earlier = contentOf(file);
    ASSERT_FALSE(earlier.empty()) << "saved at each change";
    {
        const StandaloneSettings settings = openStandaloneSettings();
        ASSERT_FALSE(settings.refused);
        const zembrik::test::FullDiskScope full(earlier.size() / 2);
        settings.properties->setValue("windowX", 80);
        settings.properties->setValue("filterState", juce::String::repeatedString("B", 4000));
    }
    EXPECT_EQ(contentOf(file), earlier);
    EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1)
        << "nothing beside the file";

    const StandaloneSettings settings = openStandaloneSettings();
    EXPECT_FALSE(settings.refused);
    EXPECT_EQ(settings.properties->getIntValue("windowX"), 40);
    settings.properties->setValue("windowX", 120);
    const std::string ours = contentOf(file);
    juce::PropertiesFile framework(file, standaloneSettingsOptions());
    EXPECT_EQ(framework.getIntValue("windowX"), 120);
    framework.setNeedsToBeSaved(true);
    ASSERT_TRUE(framework.save());
    EXPECT_EQ(contentOf(file), ours) << "the file as JUCE's own save writes it";
}

} // namespace
