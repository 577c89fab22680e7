// The parameter layout, made from the parameter table in the host's order.
#include "processor/sounds/FactorySounds.h"
#include "processor/parameters/ParameterTable.h"
#include "processor/Zembrik2Processor.h"

namespace zembrik2 {

namespace {

// The version hint given to every parameter's ParameterID.
constexpr int parameterVersion = 1;

juce::NormalisableRange<float> rangeOf(const Travel& travel)
{
    // An interval of 0 leaves the range continuous. A centred travel replaces the given skew with
    // one that puts centre at mid-travel, so glide's 1.2 sits halfway along 0..10.
    juce::NormalisableRange<float> range(travel.start, travel.end, 0.0f, travel.skew);
    if (travel.centred)
        range.setSkewForCentre(travel.centre);
    return range;
}

// A row's own text function wins; otherwise suffix and decimals build a fixed-format text, as
// fixed(" Hz", 1) rows ask.
ParameterText textOf(const ValueText& text)
{
    if (text.function != nullptr)
        return text.function;
    return fixedText(text.suffix, text.decimals);
}

juce::StringArray choicesOf(const ParameterRow& row)
{
    juce::StringArray names;
    // A factory-sound row's own choices span is empty. Its names come from the built factory
    // sounds in their order, so a stored index selects the sound at that place.
    if (row.kind == ParameterKind::factorySound) {
        for (const FactorySound& sound : buildFactorySounds())
            names.add(juce::String(juce::CharPointer_UTF8(sound.name)));
        return names;
    }
    for (const char* choice : row.choices)
        names.add(choice);
    return names;
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter(int index)
{
    const ParameterRow& row = parameterAt(index).row;
    const juce::ParameterID id{parameterIdAt(index), parameterVersion};
    const juce::String name = parameterNameAt(index);
    // Whole and choice rows hold an integer in their float default, so this cast is exact.
    const auto defaultIndex = static_cast<int>(row.defaultValue);
    switch (row.kind) {
    case ParameterKind::number:
        return std::make_unique<juce::AudioParameterFloat>(
            id, name, rangeOf(row.travel), row.defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction(textOf(row.text)));
    case ParameterKind::whole:
        // The travel's float bounds, written from ints by whole(), convert back without loss.
        return std::make_unique<juce::AudioParameterInt>(id, name, static_cast<int>(row.travel.start),
                                                         static_cast<int>(row.travel.end), defaultIndex);
    case ParameterKind::toggle:
        // A toggle's default is 0 or 1, so above 0.5 means on.
        return std::make_unique<juce::AudioParameterBool>(id, name, row.defaultValue > 0.5f);
    case ParameterKind::choice:
    case ParameterKind::factorySound:
        return std::make_unique<juce::AudioParameterChoice>(id, name, choicesOf(row), defaultIndex);
    }
    return nullptr;
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout Zembrik2Processor::layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Added in table order, which is the host's order.
    for (int index = 0; index < parameterCount; ++index)
        layout.add(makeParameter(index));
    return layout;
}

} // namespace zembrik2
