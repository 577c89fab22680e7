// The glide readout on the plate: it is repainted whenever "glide" changes, also when the
// host automates it from its own thread, and the repainted area holds every readout.
#include "plugin/ui/editor/editor_fixture.h"
#include "plugin/ui/face/widget_support.h"

#include "ui/kit/KnobTable.h"

#include <atomic>
#include <thread>

namespace {

using namespace editor_test;

using EditorGlideReadout = EditorFixture;

// A transparent child that counts how often the editor repaints the area it covers.
struct PaintCounter : juce::Component {
    PaintCounter() { setInterceptsMouseClicks(false, false); }
    void paint(juce::Graphics&) override { ++paints; }
    std::atomic<int> paints{0};
};

TEST_F(EditorGlideReadout, AutomationFromTheHostsThreadRepaintsTheReadout)
{
    if (! widget_test::hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    auto& editor = openEditor();
    editor.setTopLeftPosition(30, 30);
    editor.addToDesktop(0);
    editor.setVisible(true);

    // Over the readout's well only, in editor pixels, away from every knob.
    PaintCounter counter;
    editor.addAndMakeVisible(counter);
    counter.setBounds(juce::Rectangle<float>(60, 384, 110, 26)
                          .transformedBy(juce::AffineTransform::scale(editor.view().scale))
                          .getSmallestIntegerContainer());
    // The first paint draws the face images, which takes a while in a fresh process.
    ASSERT_TRUE(widget_test::runMessagesUntil([&] { return counter.paints.load() > 0; }));
    // Wait for a quiet moment: other windows on a shared test display may cause exposures.
    for (int tries = 0; tries < 15; ++tries) {
        counter.paints = 0;
        widget_test::runMessagesFor(200);
        if (counter.paints.load() == 0)
            break;
    }
    counter.paints = 0;

    auto* glide = processor->parameters.getParameter("glide");
    std::thread host([glide] { glide->setValueNotifyingHost(glide->convertTo0to1(3.0f)); });
    host.join();
    EXPECT_TRUE(widget_test::runMessagesUntil([&] { return counter.paints.load() > 0; }))
        << "an automated glide change did not repaint the readout";

    counter.paints = 0;
    editor.widgets().knobs[zembrik2ui::glideKnob]->slider.setValue(0.5, juce::sendNotificationSync);
    EXPECT_TRUE(widget_test::runMessagesUntil([&] { return counter.paints.load() > 0; }))
        << "turning the glide knob did not repaint the readout";
    editor.removeChildComponent(&counter);
}

TEST_F(EditorGlideReadout, AreaHoldsEveryReadout)
{
    auto& editor = openEditor();
    editor.setSize(1470, 1155);
    // The glide knob's pointer moves with the value too; only the plate's readout is compared.
    editor.widgets().knobs[zembrik2ui::glideKnob]->setVisible(false);
    const auto paintAt = [&](float glide) {
        setParameter("glide", glide);
        return editor.createComponentSnapshot(editor.getLocalBounds(), false, 1.0f);
    };
    const auto area = editor.glideReadoutArea();
    const auto reference = paintAt(0.0f);
    for (float glide : {0.25f, 0.999f, 1.0f, 9.94f, 12.34f}) {
        const auto image = paintAt(glide);
        const juce::Image::BitmapData now(image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData before(reference, juce::Image::BitmapData::readOnly);
        int changed = 0, outside = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (now.getPixelColour(x, y) != before.getPixelColour(x, y)) {
                    ++changed;
                    outside += area.contains(x, y) ? 0 : 1;
                }
        EXPECT_GT(changed, 0) << glide;
        EXPECT_EQ(outside, 0) << glide;
    }
}

} // namespace
