/*
 * Pure rules of the editor, computed from plain values so they need no component.
 */
#include "ui/editor/EditorRules.h"

#include "ui/kit/FaceLayout.h"
#include "ui/kit/Settings.h"

#include <cmath>

namespace zembrik2ui {

juce::Rectangle<int> editorSizeForScale(double uiScale)
{
    // A NaN or infinite scale falls back to the default instead of being clamped.
    const double s = std::isfinite(uiScale) ? juce::jlimit(minUiScale, maxUiScale, uiScale) : defaultUiScale;
    return {juce::roundToInt(layout::gridWidth * s), juce::roundToInt(layout::gridHeight * s)};
}

GlideReadout glideReadoutText(float glideSeconds)
{
    // The cut sits at 0.9995 s so times that would round to 1000 ms show as seconds: 0.5 gives
    // "500" MS, 0.9996 gives "1.00" S.
    if (glideSeconds < 0.9995f)
        return {juce::String(juce::roundToInt(glideSeconds * 1000.0f)), "MS"};
    return {juce::String(glideSeconds, glideSeconds < 9.95f ? 2 : 1), "S"};
}

std::array<bool, knobCount> disabledKnobs(const EnablementInputs& in)
{
    const bool H = in.hostedGlides;
    // Values under 0.001 count as off, so a knob resting near zero still greys the knobs it feeds.
    const bool glideOff = in.glide < 0.001f;
    const bool chorusSilent = ! in.chorusOn || in.chorus < 0.001f;
    const bool delaySilent = ! in.delayOn || in.delayMix < 0.001f;
    const bool reverbSilent = ! in.reverbOn || in.space < 0.001f;
    const bool vibratoPlays = in.nvDepth >= 0.5f;
    const bool pulsePlays = in.nlDepth >= 0.005f;

    std::array<bool, knobCount> off{};
    off[0] = in.hostedSource || in.wavetableEngine;
    off[1] = off[7] = off[12] = H;
    for (int i : {2, 3, 4, 5, 6})
        off[(size_t) i] = in.hostedSource;
    off[8] = off[9] = H || glideOff;
    off[10] = off[11] = off[25] = ! in.arpOn;
    off[13] = H || in.vibrato < 0.001f;
    off[14] = ! in.chorusOn;
    off[15] = off[16] = chorusSilent;
    off[17] = ! in.delayOn;
    off[18] = off[19] = off[20] = off[21] = delaySilent;
    off[22] = ! in.reverbOn;
    off[23] = off[24] = reverbSilent;
    off[26] = H || in.move < 0.5f;
    off[27] = off[29] = off[30] = off[31] = ! vibratoPlays;
    // Knobs 28 and 33 are never greyed.
    off[28] = off[33] = false;
    off[32] = off[34] = off[35] = off[36] = ! pulsePlays;
    return off;
}

bool hostedGlidesFlag(bool hostedSource, const std::array<HostedLayer, 3>& layers)
{
    bool H = hostedSource;
    for (size_t i = 0; i < layers.size(); ++i) {
        const auto& layer = layers[i];
        if (! layer.hasInstances || ! layer.layerOn)
            continue;
        // Skipped slots leave H alone. Each slot that counts clears H when its plug-in bends. For
        // example, hostedSource true, slot 0 on without bend and slot 1 on with bend gives false.
        // With no slot counting, the result is hostedSource.
        H = (i == 0 ? hostedSource : H) && ! layer.bends;
    }
    return H;
}

} // namespace zembrik2ui
