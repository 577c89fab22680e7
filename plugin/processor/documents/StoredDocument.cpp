#include "processor/documents/StoredDocument.h"

#include "processor/documents/RackState.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace zembrik2 {

namespace {

// The parameter tree's own names for a value's id and value.
const juce::Identifier idProperty{"id"}, valueProperty{"value"};

// The parameter whose value a child of the tree holds, if any. The tree hands every child with
// a parameter's id to that parameter, whatever the child's type.
juce::RangedAudioParameter* parameterOf(const juce::ValueTree& child, juce::AudioProcessorValueTreeState& parameters)
{
    return parameters.getParameter(child.getProperty(idProperty).toString());
}

// True when a stored value is a finite number a float can hold: the parameters and JUCE's tree
// read values as floats, and a larger number has no float to become.
bool fitsAFloat(const juce::var& value)
{
    const double number = value;
    return std::isfinite(number) && std::abs(number) <= std::numeric_limits<float>::max();
}

void keepFirstOfRepeatedProperties(juce::ValueTree& tree)
{
    // The document guard bounds the properties of one element, so these searches stay short.
    std::vector<std::pair<juce::Identifier, juce::var>> first;
    for (int i = 0; i < tree.getNumProperties(); ++i) {
        const juce::Identifier name = tree.getPropertyName(i);
        if (std::none_of(first.begin(), first.end(), [&name](const auto& kept) { return kept.first == name; }))
            first.emplace_back(name, tree.getProperty(name));
    }
    if (static_cast<int>(first.size()) == tree.getNumProperties())
        return;
    tree.removeAllProperties(nullptr);
    for (const auto& [name, value] : first)
        tree.setProperty(name, value, nullptr);
}

} // namespace

std::unique_ptr<juce::XmlElement> parseStoredTree(const char* utf8, size_t bytes)
{
    const auto text = guardXml(utf8, bytes, unreadRackParts);
    return text ? juce::parseXML(*text) : nullptr;
}

bool isParameterTreeDocument(const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& parameters)
{
    return root.getTagName().equalsIgnoreCase(parameters.state.getType().toString());
}

void settleStoredTree(juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    keepFirstOfRepeatedProperties(tree);
    std::set<juce::String> seenIds;
    std::vector<juce::ValueTree> kept;
    for (auto child : tree) {
        auto* parameter = parameterOf(child, parameters);
        if (parameter != nullptr && !seenIds.insert(parameter->paramID).second)
            continue;
        keepFirstOfRepeatedProperties(child);
        if (parameter != nullptr && child.hasProperty(valueProperty) && !fitsAFloat(child.getProperty(valueProperty)))
            child.setProperty(valueProperty, parameter->convertFrom0to1(parameter->getDefaultValue()), nullptr);
        kept.push_back(child);
    }
    // Rebuilt rather than removed one by one, which would take the square of the count.
    if (static_cast<int>(kept.size()) < tree.getNumChildren()) {
        tree.removeAllChildren(nullptr);
        for (auto& child : kept)
            tree.appendChild(child, nullptr);
    }
}

void storeTakenValues(juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : parameters.state)
        if (auto* parameter = parameterOf(child, parameters))
            child.setProperty(valueProperty, parameter->convertFrom0to1(parameter->getValue()), nullptr);
}

} // namespace zembrik2
