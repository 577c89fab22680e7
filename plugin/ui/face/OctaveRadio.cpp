/*
 * Maps the octave parameter onto the three cells for -1, 0 and +1 and builds the radio for it. An
 * octave that rounds outside that range maps to no cell (-1). The radio then draws that octave's
 * signed text beside the caption instead of lighting a cell. steppedOctave keeps steps by the
 * face's own controls within the cells, or moves an octave beyond them only back towards them.
 */
#include "ui/face/OctaveRadio.h"

#include "ui/kit/Label.h"
#include "ui/kit/Palette.h"

#include <algorithm>

namespace zembrik2ui::face {
namespace {

// Beside the engraved "OCTAVE" caption, on its line, written like the caps' octave numbers
// when lit: Outfit Bold, em 7.2, red.
const juce::Point<float> beyondCellsTextPoint{929.0f, 406.0f};
constexpr float beyondCellsTextSize = 5.625f; // em 7.2 after labelFont's enlargement
constexpr float beyondCellsTextSpacing = 1.0f;
constexpr int leftAnchor = 0;

} // namespace

int cellForOctave(float octave)
{
    // Rounds to the nearest whole octave first: 0.4 gives cell 1, and 1.6 rounds to 2 and gives
    // -1.
    const int o = juce::roundToInt(octave);
    return o < lowestShownOctave || o > highestShownOctave ? -1 : o - lowestShownOctave;
}

float steppedOctave(float octave, int n)
{
    // The bounds widen to take in the current octave, so an out-of-range octave is never pulled
    // into the cells by the clamp alone: from 2, +1 gives jlimit(-1, 2, 3) = 2 and -1 gives 1;
    // from 0, +3 gives 1.
    return juce::jlimit(std::min(octave, (float) lowestShownOctave), std::max(octave, (float) highestShownOctave),
                        octave + (float) n);
}

juce::String octaveBeyondCellsText(float octave)
{
    if (cellForOctave(octave) >= 0)
        return {};
    const int o = juce::roundToInt(octave);
    // Only non-zero octaves reach here; a negative one carries its own minus from juce::String, so
    // -2 gives "-2".
    return (o > 0 ? "+" : "") + juce::String(o);
}

std::unique_ptr<Radio> makeOctaveRadio(juce::RangedAudioParameter& octave, std::vector<Radio::Cell> cells)
{
    auto radio = std::make_unique<Radio>(octave, std::move(cells), cellForOctave,
                                         [](int index) { return (float) (index + lowestShownOctave); });
    // The raw pointer stays valid because the lambda is owned by the radio it points to.
    radio->drawSelection = [r = radio.get()](juce::Graphics& g, int index) {
        if (index >= 0)
            return;
        // Reads the value itself, since index -1 no longer says which octave is beyond the cells.
        const float value = r->parameter->convertFrom0to1(r->parameter->getValue());
        // The point is on the design grid; subtracting the radio's position turns it into the
        // component's own coordinates.
        drawLabel(g, octaveBeyondCellsText(value), false, beyondCellsTextSize, beyondCellsTextSpacing,
                  beyondCellsTextPoint - r->getPosition().toFloat(), leftAnchor, palette()[2]);
    };
    return radio;
}

} // namespace zembrik2ui::face
