// A host opens and closes the plug-in's editor twenty times, each time in a window on the
// screen: nothing crashes and the process's heap does not grow from one editor to the next.
#include "plugin/ui/face/widget_support.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>

namespace {

using namespace widget_test;

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

TEST(EditorInHost, OpensAndClosesTwentyTimesWithoutGrowing)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    // A first start: no settings file, so the editor opens at its default size.
    const auto home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("zembrik-host-home-" + juce::Uuid().toString());
    ASSERT_TRUE(home.createDirectory());
    const juce::String previousHome = juce::SystemStats::getEnvironmentVariable("HOME", {});
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, ZEMBRIK_VST3_BUNDLE);
    ASSERT_EQ(types.size(), 1);
    juce::String error;
    auto instance = format.createInstanceFromDescription(*types[0], 48000.0, 512, error);
    ASSERT_NE(instance, nullptr) << error;
    instance->prepareToPlay(48000.0, 512);
    ASSERT_TRUE(instance->hasEditor());

    const auto openAndClose = [&instance] {
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getWidth(), 735);
        EXPECT_EQ(editor->getHeight(), 578);
        editor->setTopLeftPosition(20, 20);
        editor->addToDesktop(0);
        editor->setVisible(true);
        runMessagesFor(150); // paints, ticks the editor's timer
        editor.reset();
        runMessagesFor(20);
    };

    // The first openings fill the process-wide caches (face images, fonts).
    for (int i = 0; i < 2; ++i)
        openAndClose();
    const size_t before = heapInUse();
    for (int i = 0; i < 20; ++i)
        openAndClose();
    const size_t after = heapInUse();
    RecordProperty("heapGrowthBytes", std::to_string((long long) after - (long long) before));
    // An editor holds megabytes (its face and its knobs); a leak of one per opening shows.
    EXPECT_LT(after, before + 512 * 1024) << "heap grew from " << before << " to " << after << " bytes";

    instance->releaseResources();
    instance.reset();
    setenv("HOME", previousHome.toRawUTF8(), 1);
    home.deleteRecursively();
}

} // namespace
