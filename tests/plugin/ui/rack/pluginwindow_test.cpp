// The window that frames a hosted plug-in's editor, around the sine test instrument's editor
// hosted through VST3. Needs a display (the test script provides one).
#include "plugin/processor/rack/rack_test_plugins.h"
#include "ui/rack/PluginWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using zembrik2ui::PluginWindow;

// Height of the frame's top band; the hosted editor sits directly below it.
constexpr int band = PluginWindow::bandHeight;

// The band's bottom line: white at alpha 0x33 over black.
bool isFaintLine(juce::Colour c)
{
    // White at alpha 0x33 over black gives an opaque grey near 0x33 in each channel. Two steps of
    // tolerance allow for rounding in blending.
    return c.getAlpha() == 255 && std::abs(c.getRed() - 0x33) <= 2 && c.getRed() == c.getGreen()
           && c.getGreen() == c.getBlue();
}

juce::Image bandPicture(PluginWindow::Frame& frame)
{
    // Without child components, the snapshot shows only the frame's own painting of the band, not
    // the hosted editor under it.
    return frame.createComponentSnapshot({0, 0, frame.getWidth(), band}, false);
}

// The band's parts: black ground, a faint line along its bottom, the green light's centre,
// and white letters where "CONNECTED TO ZEMBRIK" stands.
void expectBand(const juce::Image& picture, int width)
{
    // A failed ASSERT here returns only from this helper, so the calling test carries on.
    ASSERT_EQ(picture.getWidth(), width);
    EXPECT_EQ(picture.getPixelAt(2, 2).getARGB(), 0xff000000u);
    EXPECT_EQ(picture.getPixelAt(width - 2, 2).getARGB(), 0xff000000u);
    EXPECT_TRUE(isFaintLine(picture.getPixelAt(width - 2, band - 1)));
    EXPECT_EQ(picture.getPixelAt(20, 15).getARGB(), 0xff3ddc84u);

    // Counts pixels brighter than 0.8 in the caption's columns. More than 40 shows that letters
    // were drawn, without checking their shapes.
    int lit = 0;
    for (int y = 0; y < band; ++y)
        for (int x = 34; x < 220; ++x)
            lit += picture.getPixelAt(x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT(lit, 40) << "the band's caption";
}

struct HostedSineWindow : ::testing::Test {
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> sine;

    void SetUp() override
    {
        // With no X display, the test is skipped instead of failing when the window opens.
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        // The format manager takes ownership of the VST3 format object.
        formats.addFormat(new juce::VST3PluginFormat());
        juce::OwnedArray<juce::PluginDescription> types;
        for (auto* format : formats.getFormats())
            format->findAllTypesForFile(types, ZEMBRIK_RACK_SINE_BUNDLE);
        ASSERT_FALSE(types.isEmpty());
        juce::String error;
        sine = formats.createPluginInstance(*types[0], 48000.0, 512, error);
        ASSERT_NE(sine, nullptr) << error;
    }

    std::unique_ptr<PluginWindow> openWindow()
    {
        // Returns the plug-in's current editor or makes one; ownership then passes to the window
        // through the `unique_ptr`.
        auto* editor = sine->createEditorIfNeeded();
        EXPECT_NE(editor, nullptr);
        // The final `true` gives the frame the SYNTH kind checked below, as `Frame(true)` does in
        // the frame-only test.
        auto window = std::make_unique<PluginWindow>("Rack Test Sine  -  linked to Zembrik",
                                                     std::unique_ptr<juce::Component>(editor), true);
        window->setVisible(true);
        return window;
    }

    static juce::Rectangle<int> contentArea(PluginWindow& window)
    {
        // The window's bounds minus its border, that is, the room the content component actually
        // gets.
        return window.getContentComponentBorder().subtractedFrom(window.getLocalBounds());
    }
};

TEST_F(HostedSineWindow, TheFrameHoldsTheEditorUnderTheBandAndFollowsItsResizes)
{
    auto window = openWindow();
    auto* editor = window->hostedEditor.getComponent();
    auto* frame = window->frame;
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(window->getContentComponent(), frame);
    EXPECT_EQ(editor->getParentComponent(), frame);
    EXPECT_EQ(editor->getPosition(), juce::Point<int>(0, band));
    EXPECT_EQ(frame->getWidth(), editor->getWidth());
    EXPECT_EQ(frame->getHeight(), editor->getHeight() + band);
    // The window's content area matches the frame, so the band and the editor both fit with no
    // spare space.
    EXPECT_EQ(contentArea(*window).getHeight(), frame->getHeight());
    EXPECT_TRUE(window->isAlwaysOnTop());
    EXPECT_FALSE(window->isResizable());
    EXPECT_EQ(frame->kind, "SYNTH");
    expectBand(bandPicture(*frame), frame->getWidth());

    const auto before = editor->getBounds();
    editor->setSize(before.getWidth() + 120, before.getHeight() + 80);
    // Stops here if the editor refuses the new size, since the checks below would then prove
    // nothing about following a resize.
    ASSERT_NE(editor->getBounds(), before) << "the editor took no new size";
    EXPECT_EQ(editor->getPosition(), juce::Point<int>(0, band));
    EXPECT_EQ(frame->getWidth(), editor->getWidth());
    EXPECT_EQ(frame->getHeight(), editor->getHeight() + band);
    EXPECT_EQ(contentArea(*window).getWidth(), frame->getWidth());
    EXPECT_EQ(contentArea(*window).getHeight(), frame->getHeight());
    expectBand(bandPicture(*frame), frame->getWidth());
}

TEST_F(HostedSineWindow, TheCloseButtonOnlyAsksTheOwner)
{
    auto window = openWindow();
    int asked = 0;
    window->onClose = [&] { ++asked; };
    // Pressing close only calls `onClose`; the window stays visible and keeps its editor until its
    // owner acts.
    window->closeButtonPressed();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->hostedEditor.getComponent(), nullptr);
}

TEST_F(HostedSineWindow, ClosingDeletesTheEditorAndLeavesNoListener)
{
    auto window = openWindow();
    // The `SafePointer` becomes null when the editor is deleted, which lets the test observe the
    // deletion through the window's destruction.
    juce::Component::SafePointer<juce::Component> editor = window->hostedEditor;
    window.reset();
    EXPECT_EQ(editor.getComponent(), nullptr) << "the editor went with the window";
    // Once the window is gone, the plug-in reports no active editor, so a new call to
    // `createEditorIfNeeded` builds a fresh one.
    EXPECT_EQ(sine->getActiveEditor(), nullptr) << "the plug-in was told";

    // The plug-in opens a new editor in a new window, and only that window follows it.
    auto second = openWindow();
    auto* newEditor = second->hostedEditor.getComponent();
    ASSERT_NE(newEditor, nullptr);
    newEditor->setSize(newEditor->getWidth() + 40, newEditor->getHeight() + 40);
    // The new window's frame tracks its own editor's resize.
    EXPECT_EQ(second->frame->getHeight(), newEditor->getHeight() + band);
}

TEST_F(HostedSineWindow, AnEditorDeletedBehindTheWindowsBackIsSkipped)
{
    auto window = openWindow();
    const auto frameSize = window->frame->getBounds();
    // The editor is deleted from outside the window. The window's `SafePointer` goes null, and the
    // frame keeps its size.
    delete window->hostedEditor.getComponent();
    EXPECT_EQ(window->hostedEditor.getComponent(), nullptr);
    EXPECT_EQ(sine->getActiveEditor(), nullptr);
    EXPECT_EQ(window->frame->getBounds(), frameSize);
    window.reset(); // must not touch the deleted editor
}

TEST(PluginWindowFrame, TheCaptionSaysWhatTheLinkDoes)
{
    // The caption at x 230 differs between a synth and an effect; the rest of the band is alike.
    PluginWindow::Frame synth(true), effect(false);
    EXPECT_EQ(synth.kind, "SYNTH");
    EXPECT_EQ(effect.kind, "FX");
    for (auto* frame : {&synth, &effect})
        frame->setSize(520, 200);
    const auto synthBand = bandPicture(synth);
    const auto effectBand = bandPicture(effect);
    expectBand(synthBand, 520);
    expectBand(effectBand, 520);

    int differing = 0;
    for (int y = 0; y < band; ++y)
        for (int x = 0; x < 520; ++x)
            if (synthBand.getPixelAt(x, y) != effectBand.getPixelAt(x, y)) {
                // Every pixel that differs between the synth and effect bands must lie at x 230 or
                // beyond, where the caption's link text begins.
                EXPECT_GE(x, 230) << "y " << y;
                ++differing;
            }
    EXPECT_GT(differing, 50);
}

TEST(PluginWindowFrame, AFrameLowerThanTheBandKeepsItsLineInside)
{
    PluginWindow::Frame frame(false);
    frame.setSize(300, 12);
    // A 12-pixel frame is lower than the band, and the faint line must still land on its last row,
    // 11, with black above it.
    const auto picture = frame.createComponentSnapshot(frame.getLocalBounds(), false);
    EXPECT_TRUE(isFaintLine(picture.getPixelAt(100, 11)));
    EXPECT_EQ(picture.getPixelAt(100, 5).getARGB(), 0xff000000u);
}

} // namespace
