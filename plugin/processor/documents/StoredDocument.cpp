#include "processor/documents/StoredDocument.h"

#include "processor/OscWaves.h"
#include "processor/chords/Progressions.h"
#include "processor/documents/RackState.h"
#include "processor/documents/UserPresets.h"
#include "processor/parameters/ParameterTable.h"
#include "wavetables/OscillatorTables.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace zembrik2 {

namespace {

// The parameter tree's own names for a parameter's child, its id and its value.
const juce::Identifier parameterType{"PARAM"}, idProperty{"id"}, valueProperty{"value"};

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

// At least as long as the text JUCE writes any float in (as a double: up to seventeen
// significant digits with a sign and a point, and an exponent or the zeros after the point).
const juce::String longestNumber = juce::String::repeatedString("0", 24);

// The properties of the tree's root that a restore or a save may write in place of what a
// stored tree holds, or add to it, each with the longest value it may be given there: a table
// key that does not load becomes the default one, a preset load stores the selected
// progression, and a preset is saved with its name.
std::vector<std::pair<juce::String, juce::String>> rootPropertiesAtTheirLongest()
{
    const juce::String widestName = juce::String::repeatedString(juce::String::charToString(0x10FFFF), 1024);
    return {{waveProperty(0).toString(), wt::defaultTableKey},
            {waveProperty(1).toString(), wt::defaultTableKey},
            {waveProperty(2).toString(), wt::defaultTableKey},
            {progressionProperty.toString(), juce::String(INT_MIN)},
            {presetNameAttribute, presetFileName(widestName)}};
}

bool costsAtLeast(const WrittenValueCost& a, const WrittenValueCost& b)
{
    return a.bytes >= b.bytes && a.entityWork >= b.entityWork;
}

// Gives an attribute a value that costs, written and read back, at least as much as what it
// holds and as the longest value it may be given: the one of them that costs as much as the
// other, else both in a row. Every value it may come to hold then costs no more.
void raiseToLongest(juce::XmlElement& element, const juce::String& name, const juce::String& longest)
{
    const juce::String held = element.getStringAttribute(name);
    const auto heldCost = writtenValueCost(held), longestCost = writtenValueCost(longest);
    if (!element.hasAttribute(name) || costsAtLeast(longestCost, heldCost))
        element.setAttribute(name, longest);
    else if (!costsAtLeast(heldCost, longestCost))
        element.setAttribute(name, held + longest);
}

// True when the next save after a restore or a preset load of the stored tree `root` passes
// the document guard, whatever a restore and a save write into it: the guard is given the
// tree as JUCE writes it in its default text format (the largest it writes), with what a
// restore drops and a save never writes taken out or kept (which only adds), and every value
// a restore or a save may write there at its longest, whether the tree holds it or not. A
// tree that passes saves a tree that passes again.
bool nextSavePassesTheGuard(const juce::XmlElement& root)
{
    juce::XmlElement saved(root);
    // A text between the children would save the line ends and indentation of the next one.
    saved.deleteAllTextElements();
    for (const auto& [name, longest] : rootPropertiesAtTheirLongest())
        raiseToLongest(saved, name, longest);
    // A restore empties the rack: the next state holds the rack's own settings alone.
    saved.deleteAllChildElementsWithTagName("RACK");
    saved.deleteAllChildElementsWithTagName("HOSTED");
    saved.addChildElement(largestEmptyRackElement(longestNumber).release());
    std::vector<bool> stored(static_cast<size_t>(parameterCount));
    for (auto* child : saved.getChildIterator()) {
        const int index = parameterIndex(child->getStringAttribute(idProperty).toStdString());
        if (index >= 0 && !stored[static_cast<size_t>(index)]) {
            stored[static_cast<size_t>(index)] = true;
            child->setAttribute(valueProperty, longestNumber);
        }
    }
    // The parameter tree adds a child for each parameter the stored tree leaves out.
    for (int index = 0; index < parameterCount; ++index)
        if (!stored[static_cast<size_t>(index)]) {
            auto* child = saved.createNewChildElement("PARAM");
            child->setAttribute(idProperty, parameterIdAt(index));
            child->setAttribute(valueProperty, longestNumber);
        }
    const juce::String text = saved.toString();
    return guardXml(text.toRawUTF8(), text.getNumBytesAsUTF8()).has_value();
}

} // namespace

std::unique_ptr<juce::XmlElement> parseStoredTree(const char* utf8, size_t bytes)
{
    const auto text = guardXml(utf8, bytes, unreadRackParts);
    auto root = text ? juce::parseXML(*text) : nullptr;
    if (root != nullptr && !nextSavePassesTheGuard(*root))
        return nullptr;
    return root;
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
        if (parameter == nullptr || !seenIds.insert(parameter->paramID).second)
            continue;
        child.removeAllChildren(nullptr);
        keepFirstOfRepeatedProperties(child);
        if (child.hasProperty(valueProperty) && !fitsAFloat(child.getProperty(valueProperty)))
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

void storeTakenValues(juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    std::set<juce::String> held;
    for (auto child : tree)
        if (auto* parameter = parameterOf(child, parameters)) {
            child.setProperty(valueProperty, parameter->convertFrom0to1(parameter->getValue()), nullptr);
            held.insert(parameter->paramID);
        }
    for (auto* each : parameters.processor.getParameters()) {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(each);
        if (parameter == nullptr || held.count(parameter->paramID) != 0)
            continue;
        juce::ValueTree child(parameterType);
        child.setProperty(idProperty, parameter->paramID, nullptr);
        child.setProperty(valueProperty, parameter->convertFrom0to1(parameter->getValue()), nullptr);
        tree.appendChild(child, nullptr);
    }
}

} // namespace zembrik2
