// A real mouse click (through the X server, with xdotool) on a chord pad in a window sounds
// the pad's chord through the processor, the way the editor wires the pad.
#include "processor/Zembrik2Processor.h"
#include "ui/kit/FaceLayout.h"
#include "ui/panels/FacePad.h"
#include "plugin/ui/face/widget_support.h"

#include <gtest/gtest.h>

namespace {

using namespace widget_test;
namespace layout = zembrik2ui::layout;

TEST(PadClick, ARealClickOnAPadSoundsItsChord)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    if (! runTool({"xdotool", "version"}))
        GTEST_SKIP() << "needs xdotool (scripts/setup installs it)";

    zembrik2::Zembrik2Processor processor;
    processor.setRateAndBufferSizeDetails(44100.0, 512);
    processor.prepareToPlay(44100.0, 512);

    // A small window holding pad 2, in the corner of the screen that the other tests'
    // windows leave free (they may run at the same time on the same server), kept on top.
    constexpr int padIndex = 2;
    juce::Component face;
    zembrik2ui::FacePad pad;
    const auto padSize = layout::pad(padIndex).toNearestInt().withZeroOrigin();
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    const auto window = padSize.expanded(10).withZeroOrigin();
    face.setBounds(window.withPosition(screen.getBottomRight() - window.getBottomRight() - juce::Point<int>(10, 10)));
    face.addAndMakeVisible(pad);
    pad.setBounds(padSize.translated(10, 10));
    face.setAlwaysOnTop(true);
    int presses = 0;
    pad.onPress = [&] {
        ++presses;
        processor.link.padRequest = processor.link.padRequest.load() == padIndex ? -1 : padIndex;
    };
    face.addToDesktop(0);
    face.setVisible(true);
    ASSERT_TRUE(runMessagesUntil([&] { return face.isShowing() && face.getPeer() != nullptr; }));

    // The pointer is over the pad once the window is mapped beneath it and JUCE has heard so.
    const auto target = pad.getScreenBounds().getCentre();
    ASSERT_TRUE(runTool({"xdotool", "mousemove", juce::String(target.x), juce::String(target.y)}));
    ASSERT_TRUE(runMessagesUntil([&] { return pad.isMouseOver(); })) << "the pointer never reached the pad";
    ASSERT_TRUE(runTool({"xdotool", "click", "1"}));
    ASSERT_TRUE(runMessagesUntil([&] { return presses > 0; })) << "the pad never saw the click";
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(processor.link.padRequest.load(), padIndex);

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    float loudest = 0.0f;
    for (int block = 0; block < 8; ++block) {
        processor.processBlock(buffer, midi);
        loudest = std::max(loudest, buffer.getMagnitude(0, buffer.getNumSamples()));
    }
    EXPECT_EQ(processor.link.activePad.load(), padIndex);
    EXPECT_GT(loudest, 0.01f);

    uint64_t low = 0, high = 0;
    engine_held_notes(processor.engine, &low, &high);
    EXPECT_NE(low | high, 0u) << "the pad's chord is held";
}

} // namespace
