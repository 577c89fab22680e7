/*
 * Turns plain parameter values into the texts hosts show. Each function picks a unit for its size,
 * or a word for a range's end. fixedText wraps a suffix and a decimal count in a function of the
 * same form.
 */
#include "processor/parameters/ParameterText.h"

#include <cmath>

namespace zembrik2 {

namespace {

// Rounded to the nearest integer, halves to even.
juce::String nearest(float x) { return juce::String(juce::roundToInt(x)); }

// Exactly n digits after the point.
juce::String fixed(float x, int n) { return juce::String(x, n); }

const juce::String degreeSign = juce::String(juce::CharPointer_UTF8("\xc2\xb0"));
const juce::String silenceText = juce::String(juce::CharPointer_UTF8("-\xe2\x88\x9e dB"));

} // namespace

juce::String timeText(float v, int)
{
    // Below one second shows whole milliseconds, so 0.4 gives "400 ms". From one second on it
    // keeps two decimals, so 2.5 gives "2.50 s".
    if (v < 1.0f)
        return nearest(v * 1000.0f) + " ms";
    return fixed(v, 2) + " s";
}

juce::String millisecondsText(float v, int) { return nearest(v * 1000.0f) + " ms"; }

juce::String centsText(float v, int) { return nearest(v) + " ct"; }

juce::String percentText(float v, int) { return nearest(v * 100.0f) + " %"; }

juce::String frequencyText(float v, int)
{
    // 800 gives "800 Hz"; 1500 gives "1.5 kHz".
    if (v < 1000.0f)
        return nearest(v) + " Hz";
    return fixed(v / 1000.0f, 1) + " kHz";
}

juce::String stepsPerSecondText(float v, int) { return fixed(v, v < 10.0f ? 2 : 1) + " /s"; }

juce::String glideCurveText(float v, int)
{
    // The distance from 0.5 sets both word and percent. Within 0.03 reads SMOOTH; 0.2 gives a
    // distance of 0.3, so "FAST 60 %".
    const float d = std::abs(v - 0.5f);
    if (d < 0.03f)
        return "SMOOTH";
    return juce::String(v < 0.5f ? "FAST " : "SLOW ") + nearest(d * 200.0f) + " %";
}

juce::String panText(float v, int)
{
    // Values within 0.005 of zero read C; 0.25 gives "R 25".
    if (std::abs(v) < 0.005f)
        return "C";
    return juce::String(v < 0.0f ? "L " : "R ") + nearest(std::abs(v) * 100.0f);
}

juce::String degreesText(float v, int) { return nearest(v * 360.0f) + degreeSign; }

juce::String decibelText(float v, int)
{
    // -59.95 and below, which one decimal would show as -60.0, reads as silence. Below 10 in size
    // keeps one decimal, so -6.02 gives "-6.0 dB".
    if (v <= -59.95f)
        return silenceText;
    if (std::abs(v) < 9.95f)
        return fixed(v, 1) + " dB";
    return nearest(v) + " dB";
}

juce::String endTimeText(float v, int)
{
    // 7.95 and up, shown with one decimal as 8.0, reads NEVER.
    if (v >= 7.95f)
        return "NEVER";
    return fixed(v, 1) + " s";
}

juce::String depthCentsText(float v, int)
{
    if (v < 0.5f)
        return "OFF";
    return nearest(v) + " ct";
}

juce::String depthPercentText(float v, int)
{
    if (v < 0.005f)
        return "OFF";
    return nearest(v * 100.0f) + "%";
}

ParameterText fixedText(juce::String suffix, int decimals)
{
    // The lambda keeps its own copies of suffix and decimals.
    return [suffix, decimals](float v, int) { return fixed(v, decimals) + suffix; };
}

} // namespace zembrik2
