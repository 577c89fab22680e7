/*
 * Lists the jacks that getJacks supplies as equal rows centred in the component's height, and maps
 * a point's height to a row for the tooltip, the click and the painting alike. Each call to
 * jacks() fetches a fresh list, so the rows match the list hit or painted at that moment. rowsFor
 * and rowAt are the shared geometry, and a click hands the key of the row under it to
 * onJackClicked.
 */
#include "ui/rack/LinkJacks.h"

#include "ui/kit/Fonts.h"
#include "ui/rack/LinkLight.h"
#include "ui/kit/Palette.h"

#include <cmath>

namespace zembrik2ui {

namespace {

const juce::Colour jackGreen(0xff22b866);

} // namespace

std::vector<LinkJacks::Jack> LinkJacks::jacks() const
{
    // Without a supplier the list is empty, so nothing is painted and every point maps to -1.
    return getJacks ? getJacks() : std::vector<Jack>{};
}

LinkJacks::Rows LinkJacks::rowsFor(size_t count) const
{
    const float n = static_cast<float>(count);
    const float height = static_cast<float>(getHeight());
    // Callers pass a count above zero. Example: 40 pixels and 2 jacks give rows of min(20, 16) =
    // 16 and a top of (40 - 32) / 2 = 4.
    const float r = std::min(height / n, 16.0f);
    return {r, (height - n * r) / 2.0f};
}

int LinkJacks::rowAt(juce::Point<float> point, size_t count) const
{
    if (count == 0)
        return -1;
    const auto rows = rowsFor(count);
    // With that layout, y 25 gives floor(21 / 16) = row 1, while y 3 gives a negative row and so
    // -1.
    const float row = std::floor((point.y - rows.top) / rows.height);
    return row >= 0.0f && row < static_cast<float>(count) ? static_cast<int>(row) : -1;
}

int LinkJacks::jackAt(juce::Point<float> point) const
{
    const auto list = jacks();
    const int row = rowAt(point, list.size());
    return row < 0 ? -1 : list[static_cast<size_t>(row)].key;
}

juce::String LinkJacks::tooltipAt(juce::Point<float> point) const
{
    const auto list = jacks();
    const int row = rowAt(point, list.size());
    if (row < 0)
        return {};
    const auto& jack = list[static_cast<size_t>(row)];
    return jack.name.toUpperCase() + (jack.isSynth ? "  (synth)" : "  (fx)")
           + (jack.windowOpen ? ": click to hide its window" : ": click to show its window");
}

juce::String LinkJacks::getTooltip()
{
    return tooltipAt(getMouseXYRelative().toFloat());
}

void LinkJacks::mouseUp(const juce::MouseEvent& e)
{
    const int key = jackAt(e.position);
    if (key >= 0 && onJackClicked)
        onJackClicked(key);
}

void LinkJacks::paint(juce::Graphics& g)
{
    const auto list = jacks();
    if (list.empty())
        return;
    const auto rows = rowsFor(list.size());
    const float width = static_cast<float>(getWidth());
    const auto font = monoFont(9.5f, 2).withExtraKerningFactor(0.1f);

    for (size_t i = 0; i < list.size(); ++i) {
        const auto& jack = list[i];
        const float y = (static_cast<float>(i) + 0.5f) * rows.height + rows.top;

        g.setColour(jackGreen.withAlpha(linkHaloAlpha(pulse)));
        g.fillEllipse(1.0f, y - 5.0f, 10.0f, 10.0f);
        g.setColour(jackGreen);
        g.fillEllipse(3.5f, y - 2.5f, 5.0f, 5.0f);

        g.setColour(ThemeColours[14].withAlpha(jack.windowOpen ? juce::uint8(255) : juce::uint8(179)));
        g.setFont(font);
        g.drawText(jack.name.toUpperCase() + " CONNECTED",
                   juce::Rectangle<float>(15.0f, y - rows.height / 2.0f, width - 15.0f, rows.height),
                   juce::Justification::centredLeft, false);
    }
}

} // namespace zembrik2ui
