// The "+" rack menu's content and its actions: installed effects by maker to add, the hosted
// plug-ins to show or hide, and a "REMOVE" submenu.
#pragma once

#include "processor/rack/PluginRef.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zembrik2 {
class Zembrik2Processor;
}

namespace zembrik2ui {

namespace rackMenuIds {
inline constexpr int firstAdd = 5000;    // effect i of the sorted list
inline constexpr int firstToggle = 100;  // hosted entry j: show or hide its window
inline constexpr int firstRemove = 200;  // hosted entry j: remove it
} // namespace rackMenuIds

// A hosted plug-in as the rack menu lists it, by slot key.
struct HostedEntry {
    int key = 0;
    juce::String name;
};

// Instrument slot 0 when it holds a plug-in, then the hosted effects in rack order.
std::vector<HostedEntry> hostedEntries(zembrik2::Zembrik2Processor& processor);

// One submenu per maker (effects sorted by maker first), then, when anything is hosted, a
// separator, one item per hosted entry (ticked while its window is open) and "REMOVE".
juce::PopupMenu buildRackMenu(const std::vector<zembrik2::PluginRef>& effects,
                              const std::vector<HostedEntry>& hosted, const std::function<bool(int)>& isWindowOpen);

// What a rack-menu result asks for; `index` points into the lists the menu was built from.
struct RackMenuChoice {
    enum Kind { nothing, add, remove, toggle };
    Kind kind = nothing;
    int index = 0;
};

// Sorts a result into its range; an id past the end of its list asks for nothing.
RackMenuChoice classifyRackMenuId(int id, size_t effectCount, size_t hostedCount);

// Loads `ref` into the first empty effect slot, switches it on and puts it last in the rack
// order, then recomputes the latency, and returns that slot. `error` is empty on success;
// otherwise it says why (the rack is full, or the load failed), nothing changed and the slot
// returned is -1.
int addRackEffect(zembrik2::Zembrik2Processor& processor, juce::String& error, const zembrik2::PluginRef& ref);

// Unloads the plug-in of slot key `key` (which closes its window through onPluginRemoved) and
// takes an effect out of the rack order; without any instrument left, "source" goes back to
// the engine. Recomputes the latency.
void removeHostedPlugin(zembrik2::Zembrik2Processor& processor, int key);

} // namespace zembrik2ui
