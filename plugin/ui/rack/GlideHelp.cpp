/*
 * Draws the glide help card and keeps it in step with instrument slot 0. updateStatus gets the
 * texts from cardText and folds status, retrying and bend range into one code. It shows the card
 * only when there is a headline and the code differs from the one HIDE put away. CHECK syncs the
 * instances, probes again and refreshes the card at once.
 */
#include "ui/rack/GlideHelp.h"

#include "processor/Zembrik2Processor.h"
#include "processor/rack/PitchProbe.h"
#include "processor/rack/RackEntry.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Palette.h"
#include "ui/rack/SynthIsSource.h"

#include <algorithm>

namespace zembrik2ui {

namespace {

struct CardText {
    juce::String headline;
    juce::String detail;
};

// Full range and unknown statuses give an empty headline, which hides the card. The headline uses
// the name in capitals, the detail uses it as written.
CardText cardText(int status, bool retrying, const zembrik2::InstrumentSlot& slot, int range)
{
    const juce::String name = slot.ref.name.toUpperCase();
    switch (status) {
    case zembrik2::glideNotProbed:
        return {name, "Press CHECK to let Zembrik learn how it glides."};
    case zembrik2::glideSmallRange:
        return {name + " BENDS ONLY " + juce::String(range) + " SEMITONES",
                "In " + slot.ref.name + ", set the pitch bend range to 48 (or its maximum), then press CHECK."};
    case zembrik2::glideNoBend:
        return {name + " DOES NOT FOLLOW PITCH BEND",
                "It plays your chords, without glides. Try another sound in it, then press CHECK."};
    case zembrik2::glideSilent:
        if (retrying)
            return {name + " IS GETTING READY",
                    "Some synths take a few seconds to load their sound: Zembrik listens again in a moment."};
        return {name + " MAKES NO SOUND YET", "Pick a sound in it, then press CHECK."};
    case zembrik2::glideSilentNoMidi:
        return {name + " IS AN EFFECT, NOT A SYNTH", "Add it with + > FX instead."};
    default: // follows the full range, or an unknown status: nothing to say
        return {};
    }
}

} // namespace

GlideHelp::GlideHelp(zembrik2::Zembrik2Processor& p) : processor(p)
{
    checkButton.text = "CHECK";
    checkButton.inkStyle = true;
    hideButton.text = "HIDE";
    hideButton.inkStyle = true;
    addAndMakeVisible(checkButton);
    addAndMakeVisible(hideButton);
    checkButton.onClick = [this] { check(); };
    hideButton.onClick = [this] { hide(); };
}

void GlideHelp::updateStatus(bool retrying)
{
    const auto& slot = *processor.rack.instrumentSlots[0];
    // When the synth is not the source, the status counts as full range, so there is no text and
    // the card hides.
    const int status = synthIsSource(processor) ? slot.glide : zembrik2::glideFullRange;
    const int range = static_cast<int>(slot.range);
    const auto text = cardText(status, retrying, slot, range);
    headline = text.headline;
    detail = text.detail;

    // A status of 2 with range 12 gives 2012, and 102012 while retrying. A change of retrying
    // alone therefore repaints and ends a dismissal.
    const int code = status * 1000 + (retrying ? 100000 : 0) + range;
    if (code != statusCode) {
        statusCode = code;
        repaint();
    }

    const bool show = headline.isNotEmpty() && code != dismissedCode;
    if (show != isVisible())
        setVisible(show);
}

void GlideHelp::check()
{
    // The player may have changed the synth's sound in its window: bring the other instances
    // along before listening again. The card speaks from the glide status, not from the report.
    processor.rack.instrumentSlots[0]->syncInstanceStates();
    juce::String report;
    processor.probePitchBend(report, zembrik2::instrumentSlotKeyBase);

    // Clearing the dismissal brings the card back after CHECK whenever there is still something to
    // say.
    dismissedCode = -1;
    updateStatus(false);
    if (onChange)
        onChange();
}

void GlideHelp::hide()
{
    // The card stays hidden until updateStatus computes a different code.
    dismissedCode = statusCode;
    setVisible(false);
}

void GlideHelp::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Both buttons end 10 px above the bottom edge: CHECK ends at w - 80 and HIDE at w - 14, with
    // 6 px between them.
    checkButton.setBounds(w - 148, h - 34, 68, 24);
    hideButton.setBounds(w - 74, h - 34, 60, 24);
}

void GlideHelp::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // The card is inset by half a pixel and its size is clamped at zero, so a tiny component never
    // gives a negative rectangle.
    const juce::Rectangle<float> card(0.5f, 0.5f, std::max(0.0f, w - 1.0f), std::max(0.0f, h - 1.0f));
    const juce::Colour ink = ThemeColours[14];

    g.setColour(ThemeColours[13]);
    g.fillRect(card);
    g.setColour(ink);
    g.drawRect(card, 1.5f);

    g.setFont(monoFont(13.5f, 2).withExtraKerningFactor(0.08f));
    g.drawText(headline, juce::Rectangle<float>(18.0f, 10.0f, w - 36.0f, 22.0f),
               juce::Justification::centredLeft, false);

    g.setColour(ink.withAlpha(juce::uint8(0xbf)));
    g.setFont(monoFont(11.5f, 1));
    // The detail stays on one line and is squeezed to 85% width before it is cut.
    g.drawFittedText(detail, juce::Rectangle<int>(18, 34, getWidth() - 36, 18),
                     juce::Justification::centredLeft, 1, 0.85f);
}

} // namespace zembrik2ui
