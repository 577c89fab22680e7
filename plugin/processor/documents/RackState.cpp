/*
 * Writes the rack's look into a RACK element and brings part of it back. makeRackElement reads the
 * engine gain, the effect order, the built-in switches and each filled slot's saved plug-in.
 * takeRackElement moves a stored RACK, or the older HOSTED child, out of a document's root.
 * restoreRack then applies only the gain, the switches and the built-in order, after emptying
 * every slot. The helpers below parse the stored tokens and keep each value within the range the
 * rack accepts.
 */
#include "processor/documents/RackState.h"

#include "processor/Zembrik2Processor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace zembrik2 {

namespace {

// The rack's own settings, the attributes of RACK.
const juce::Identifier gainAttribute{"zembrikGain"}, orderAttribute{"order"}, builtinAttribute{"builtin"};

// An instrument slot's entry: the plug-in's identity, its per-note settings with booleans stored
// as 1 or 0, and its state as base64 text.
std::unique_ptr<juce::XmlElement> hostedElement(const SavedPlugin& saved)
{
    auto hosted = std::make_unique<juce::XmlElement>("HOSTED");
    hosted->setAttribute("name", saved.ref.name);
    hosted->setAttribute("identifier", saved.ref.identifier);
    hosted->setAttribute("format", saved.ref.format);
    hosted->setAttribute("maker", saved.ref.maker);
    hosted->setAttribute("perNote", saved.perNote ? 1 : 0);
    hosted->setAttribute("range", static_cast<double>(saved.range));
    hosted->setAttribute("bends", saved.bends ? 1 : 0);
    hosted->setAttribute("glide", saved.glide);
    hosted->setAttribute("state", saved.state.toBase64Encoding());
    return hosted;
}

// An effect slot's entry: the same identity and base64 state as an instrument's, but without the
// per-note settings.
std::unique_ptr<juce::XmlElement> pluginElement(const SavedPlugin& saved)
{
    auto plugin = std::make_unique<juce::XmlElement>("PLUGIN");
    plugin->setAttribute("name", saved.ref.name);
    plugin->setAttribute("identifier", saved.ref.identifier);
    plugin->setAttribute("format", saved.ref.format);
    plugin->setAttribute("maker", saved.ref.maker);
    plugin->setAttribute("state", saved.state.toBase64Encoding());
    return plugin;
}

juce::String joinedRackOrder(Rack& rack)
{
    juce::StringArray ids;
    // Held only while the ids are read, because restoreRack swaps rackOrder under this same lock;
    // an order of {3,1,2} becomes "3,1,2".
    std::scoped_lock hold(rack.rackLock);
    for (int id : rack.rackOrder)
        ids.add(juce::String(id));
    return ids.joinIntoString(",");
}

// A stored integer read the way C's atoi reads it (leading blanks, a sign, digits, anything
// after them ignored, 0 when there are none), kept within int instead of overflowing.
int storedInt(const juce::String& token)
{
    // strtol saturates at the limits of long, and the clamp then narrows the result to int. For
    // example, "  -7abc" gives -7 and "99999999999" gives INT_MAX.
    const long value = std::strtol(token.toRawUTF8(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// "1,0,1": token k switches built-in effect k; a missing or empty token means on.
void restoreBuiltinSwitches(Rack& rack, const juce::String& text)
{
    // The tokens are split on commas with no quote characters. tokens[k] past the end is an empty
    // string, so "0" leaves effect 0 off and effects 1 and 2 on.
    const auto tokens = juce::StringArray::fromTokens(text, ",", "");
    for (int k = 0; k < builtinEffectCount; ++k) {
        const juce::String& token = tokens[k];
        // A token that is not empty but holds no digits, such as "x", reads as 0 and turns its
        // effect off.
        rack.builtinOn[static_cast<size_t>(k)] = token.isEmpty() || storedInt(token) != 0;
    }
}

// The built-in effects in their stored order, each once, the missing ones appended in
// their own order. Hosted effect ids are dropped: their slots are empty after a restore.
std::vector<int> restoredRackOrder(const juce::String& text)
{
    std::vector<int> order;
    for (const auto& token : juce::StringArray::fromTokens(text, ",", "")) {
        const int id = storedInt(token);
        // Ids outside the range from chorus to reverb are dropped, and a repeated id keeps only
        // its first position.
        if (id >= rackIdChorus && id <= rackIdReverb && std::find(order.begin(), order.end(), id) == order.end())
            order.push_back(id);
    }
    // The missing built-ins are appended in ascending id order, so each built-in appears exactly
    // once, even when the text is empty.
    for (int id = rackIdChorus; id <= rackIdReverb; ++id)
        if (std::find(order.begin(), order.end(), id) == order.end())
            order.push_back(id);
    return order;
}

float restoredEngineGain(const juce::XmlElement& rack)
{
    // Kept within range before it becomes a float, which could not hold every stored number.
    const double gain = rack.getDoubleAttribute(gainAttribute, 1.0);
    // NaN or infinity falls back to 1, and every other value is clamped to 0..4. For example, -2
    // becomes 0 and 10 becomes 4.
    return std::isfinite(gain) ? static_cast<float>(std::clamp(gain, 0.0, static_cast<double>(maxRestoredEngineGain)))
                               : 1.0f;
}

} // namespace

std::unique_ptr<juce::XmlElement> makeRackElement(Rack& rack)
{
    auto element = std::make_unique<juce::XmlElement>("RACK");
    element->setAttribute(gainAttribute, static_cast<double>(rack.engineGain.load()));
    element->setAttribute(orderAttribute, joinedRackOrder(rack));
    // The switches are written as "1,0,1", the form restoreBuiltinSwitches reads back.
    element->setAttribute(builtinAttribute, juce::String(rack.builtinOn[0] ? 1 : 0) + ","
                                         + juce::String(rack.builtinOn[1] ? 1 : 0) + ","
                                         + juce::String(rack.builtinOn[2] ? 1 : 0));

    // Empty slots write nothing, so LAYER and FX children may be sparse, and each one carries its
    // own slot index.
    for (int i = 0; i < instrumentSlotCount; ++i) {
        const auto saved = rack.instrumentSlots[static_cast<size_t>(i)]->saved.get();
        if (saved == nullptr)
            continue;
        auto hosted = hostedElement(*saved);
        auto* layer = element->createNewChildElement("LAYER");
        layer->setAttribute("slot", i);
        layer->setAttribute("on", rack.layerOn[static_cast<size_t>(i)] ? 1 : 0);
        layer->setAttribute("gain", static_cast<double>(rack.layerGain[static_cast<size_t>(i)].load()));
        // release hands ownership of the HOSTED element to the layer.
        layer->addChildElement(hosted.release());
    }
    for (int j = 0; j < fxSlotCount; ++j) {
        const auto saved = rack.fxSlots[static_cast<size_t>(j)]->saved.get();
        if (saved == nullptr)
            continue;
        auto plugin = pluginElement(*saved);
        auto* fx = element->createNewChildElement("FX");
        fx->setAttribute("slot", j);
        fx->setAttribute("on", rack.fxOn[static_cast<size_t>(j)] ? 1 : 0);
        fx->addChildElement(plugin.release());
    }
    return element;
}

// Every setting holds the same `longest` text and there are no children, which matches what a save
// writes once restoreRack has emptied the slots.
std::unique_ptr<juce::XmlElement> largestEmptyRackElement(const juce::String& longest)
{
    auto element = std::make_unique<juce::XmlElement>("RACK");
    for (const auto& name : {gainAttribute, orderAttribute, builtinAttribute})
        element->setAttribute(name, longest);
    return element;
}

// RACK is preferred when both RACK and HOSTED are present. The chosen element is copied first,
// because the deletions below free the originals.
std::unique_ptr<juce::XmlElement> takeRackElement(juce::XmlElement& root)
{
    std::unique_ptr<juce::XmlElement> rack;
    if (auto* stored = root.getChildByName("RACK")) {
        rack = std::make_unique<juce::XmlElement>(*stored);
    } else if (auto* hosted = root.getChildByName("HOSTED")) {
        rack = std::make_unique<juce::XmlElement>("RACK");
        auto* layer = rack->createNewChildElement("LAYER");
        layer->setAttribute("slot", 0);
        // The layer owns the new copy; the layer's "on" and "gain" attributes are left unset.
        layer->addChildElement(new juce::XmlElement(*hosted));
    }
    // Every RACK and HOSTED child is removed, repeats included, whichever of them was copied.
    root.deleteAllChildElementsWithTagName("RACK");
    root.deleteAllChildElementsWithTagName("HOSTED");
    return rack;
}

void restoreRack(Zembrik2Processor& processor, const std::shared_ptr<std::atomic<bool>>& alive,
                 const std::shared_ptr<juce::XmlElement>& rack)
{
    // Returns without touching processor when alive is null or reads false, or when there is no
    // rack.
    if (alive == nullptr || !alive->load() || rack == nullptr)
        return;

    for (auto& slot : processor.rack.instrumentSlots)
        slot->unload();
    for (auto& slot : processor.rack.fxSlots)
        slot->unload();

    // The real value 0 is converted to the normalized range before the host is notified.
    if (auto* source = processor.parameters.getParameter("source"))
        source->setValueNotifyingHost(source->convertTo0to1(0.0f));

    processor.rack.engineGain = restoredEngineGain(*rack);
    // When the attribute is missing, "1,1,1" turns every built-in on.
    restoreBuiltinSwitches(processor.rack, rack->getStringAttribute(builtinAttribute, "1,1,1"));
    auto order = restoredRackOrder(rack->getStringAttribute(orderAttribute));
    {
        // The swap is done under the lock, so joinedRackOrder never reads a half-written vector.
        // The old order stays in `order` and is freed after the lock is released.
        std::scoped_lock hold(processor.rack.rackLock);
        processor.rack.rackOrder.swap(order);
    }
    // Called once the switches and the order are in place.
    processor.updateLatency();
}

} // namespace zembrik2
