#include "processor/StoredDocument.h"

#include "processor/RackState.h"

#include <cmath>

namespace zembrik2 {

std::unique_ptr<juce::XmlElement> parseStoredTree(const char* utf8, size_t bytes)
{
    const auto text = guardXml(utf8, bytes, unreadRackParts);
    return text ? juce::parseXML(*text) : nullptr;
}

bool isParameterTreeDocument(const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& parameters)
{
    return root.getTagName().equalsIgnoreCase(parameters.state.getType().toString());
}

void replaceNonFiniteValues(juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    // The parameter tree's own names for a value's id and value.
    static const juce::Identifier idProperty{"id"}, valueProperty{"value"};

    // The tree hands every child with a parameter's id to that parameter, whatever the child's
    // type and however often the id repeats, so every child is looked at.
    for (auto child : tree) {
        auto* parameter = parameters.getParameter(child.getProperty(idProperty).toString());
        if (parameter == nullptr || !child.hasProperty(valueProperty))
            continue;
        if (!std::isfinite(static_cast<float>(child.getProperty(valueProperty))))
            child.setProperty(valueProperty, parameter->convertFrom0to1(parameter->getDefaultValue()), nullptr);
    }
}

} // namespace zembrik2
