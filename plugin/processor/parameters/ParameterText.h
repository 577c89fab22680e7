#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zembrik2 {

// Value-to-text functions of the parameters. Each takes the raw value and a maximum length
// that it ignores; none keeps state, so hosts may call them from any thread.
using ParameterText = std::function<juce::String(float, int)>;

juce::String timeText(float v, int);
juce::String millisecondsText(float v, int);
juce::String centsText(float v, int);
juce::String percentText(float v, int);
juce::String frequencyText(float v, int);
juce::String stepsPerSecondText(float v, int);
juce::String glideCurveText(float v, int);
juce::String panText(float v, int);
juce::String degreesText(float v, int);
juce::String decibelText(float v, int);
juce::String endTimeText(float v, int);
juce::String depthCentsText(float v, int);
juce::String depthPercentText(float v, int);

// The value with a fixed number of decimals and a suffix: fixedText(" Hz", 1) writes "5.5 Hz".
ParameterText fixedText(juce::String suffix, int decimals);

} // namespace zembrik2
