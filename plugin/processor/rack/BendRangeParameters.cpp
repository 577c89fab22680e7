// Pushes a hosted instrument's own pitch-bend-range parameters towards the 48 semitones that
// the rack's MIDI set-up asks for. Parameters are recognised by name, and their values read
// from their texts, since plug-ins name and scale them in many ways.
#include "processor/rack/PitchProbe.h"

#include <cmath>

namespace zembrik2 {

namespace {

constexpr double wantedRange = 48.0;

// The number in a parameter text: only "-0123456789." kept, read as a decimal number;
// 0 when there is none.
double numberInText(const juce::String& text)
{
    return text.retainCharacters("-0123456789.").getDoubleValue();
}

double numberAt(juce::AudioProcessorParameter& parameter, float normalised)
{
    return numberInText(parameter.getText(normalised, 32));
}

void pushTowardsWantedRange(juce::AudioProcessorParameter& parameter)
{
    const auto name = parameter.getName(64).toLowerCase();
    if (!name.contains("bend") || name.contains("wheel") || name.contains("chan")
        || name.contains("amount"))
        return;
    const bool isRange = name.contains("range");
    const bool up = name.contains("up") || name.endsWith(" u") || isRange;
    const bool down = name.contains("down") || name.endsWith(" d");
    if (!up && !down)
        return;

    const float current = parameter.getValue();
    const double currentNumber = numberAt(parameter, current);
    double sign = currentNumber < 0.0 ? -1.0 : 1.0;
    if (currentNumber == 0.0)
        sign = down && !isRange ? -1.0 : 1.0;

    double best = std::abs(currentNumber);
    float chosen = current;
    const float candidates[] = {parameter.getValueForText("48"), parameter.getValueForText("-48"),
                                0.0f, 1.0f};
    for (const float candidate : candidates) {
        const double t = numberAt(parameter, candidate);
        if (sign * t >= 0.0 && std::abs(t) > best + 0.01 && std::abs(t) <= wantedRange) {
            best = std::abs(t);
            chosen = candidate;
        }
    }
    if (best < 0.01 && isRange)
        chosen = 1.0f;
    if (std::abs(chosen - current) > 1.0e-6f)
        parameter.setValue(chosen);
}

} // namespace

void findPitchBendRange(juce::AudioProcessorParameter* const* parameters, int count)
{
    for (int i = 0; i < count; ++i)
        if (parameters[i] != nullptr)
            pushTowardsWantedRange(*parameters[i]);
}

} // namespace zembrik2
