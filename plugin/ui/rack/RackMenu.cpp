/*
 * Builds the rack menu's items and carries out what a choice asks for on the processor. The ids
 * that buildRackMenu gives encode each item's list and index through the rackMenuIds bases, and
 * classifyRackMenuId decodes them against the same lists, so the lists must not change between
 * building and choosing. Adding and removing touch the slots, then the rack order under rackLock,
 * then the latency.
 */
#include "ui/rack/RackMenu.h"

#include "processor/Zembrik2Processor.h"

#include <algorithm>
#include <mutex>

namespace zembrik2ui {

std::vector<HostedEntry> hostedEntries(zembrik2::Zembrik2Processor& processor)
{
    std::vector<HostedEntry> entries;
    const auto& synth = *processor.rack.instrumentSlots[0];
    if (synth.hasInstances())
        entries.push_back({zembrik2::instrumentSlotKeyBase, synth.ref.name});

    std::vector<zembrik2::RackEntry> chain;
    processor.rackEffects(chain);
    for (const auto& entry : chain)
        if (entry.id >= 0 && entry.id < zembrik2::fxSlotCount)
            entries.push_back({entry.id, entry.name});
    return entries;
}

juce::PopupMenu buildRackMenu(const std::vector<zembrik2::PluginRef>& effects,
                              const std::vector<HostedEntry>& hosted, const std::function<bool(int)>& isWindowOpen)
{
    juce::PopupMenu menu;
    juce::String group;
    juce::PopupMenu submenu;
    for (size_t i = 0; i < effects.size(); ++i) {
        const auto& effect = effects[i];
        // Makers that differ only in case sort together but keep their own submenus.
        if (effect.maker != group) {
            if (group.isNotEmpty())
                menu.addSubMenu(group, submenu);
            submenu = {};
            group = effect.maker;
        }
        // The item id keeps the effect's place in the whole list, so the third effect is 5002
        // whatever its submenu.
        submenu.addItem(rackMenuIds::firstAdd + static_cast<int>(i), effect.name, true, false);
    }
    if (group.isNotEmpty())
        menu.addSubMenu(group, submenu);

    if (! hosted.empty()) {
        menu.addSeparator();
        juce::PopupMenu remove;
        for (size_t j = 0; j < hosted.size(); ++j) {
            const auto& entry = hosted[j];
            const int n = static_cast<int>(j);
            menu.addItem(rackMenuIds::firstToggle + n, entry.name.toUpperCase(), true,
                         isWindowOpen && isWindowOpen(entry.key));
            remove.addItem(rackMenuIds::firstRemove + n, entry.name.toUpperCase());
        }
        menu.addSubMenu("REMOVE", remove);
    }
    return menu;
}

RackMenuChoice classifyRackMenuId(int id, size_t effectCount, size_t hostedCount)
{
    const auto within = [](int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; };
    // Ranges are tested from the highest base down, so each id falls into one range. Example: 205
    // with 7 hosted entries is remove 5, 205 with 3 entries is nothing, and a dismissed menu's 0
    // is nothing.
    if (id >= rackMenuIds::firstAdd) {
        const int i = id - rackMenuIds::firstAdd;
        return within(i, effectCount) ? RackMenuChoice{RackMenuChoice::add, i} : RackMenuChoice{};
    }
    if (id >= rackMenuIds::firstRemove) {
        const int j = id - rackMenuIds::firstRemove;
        return within(j, hostedCount) ? RackMenuChoice{RackMenuChoice::remove, j} : RackMenuChoice{};
    }
    if (id >= rackMenuIds::firstToggle) {
        const int j = id - rackMenuIds::firstToggle;
        return within(j, hostedCount) ? RackMenuChoice{RackMenuChoice::toggle, j} : RackMenuChoice{};
    }
    return {};
}

int addRackEffect(zembrik2::Zembrik2Processor& processor, juce::String& error, const zembrik2::PluginRef& ref)
{
    error = {};
    int free = -1;
    // The loop stops at the first slot without an instance.
    for (int f = 0; f < zembrik2::fxSlotCount && free < 0; ++f)
        if (! processor.rack.fxSlots[static_cast<size_t>(f)]->hasInstance())
            free = f;
    if (free < 0) {
        error = "the rack is full (" + juce::String(zembrik2::fxSlotCount) + " effects)";
        return -1;
    }

    // Before the processor is prepared, the load uses 48000 Hz and 512-sample blocks.
    const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 48000.0;
    const int block = processor.getBlockSize() > 0 ? processor.getBlockSize() : 512;
    processor.rack.fxSlots[static_cast<size_t>(free)]->load(error, ref, rate, block);
    if (error.isNotEmpty())
        return -1;

    processor.rack.fxOn[static_cast<size_t>(free)] = true;
    {
        // The rack order is changed only while rackLock is held.
        const std::scoped_lock lock(processor.rack.rackLock);
        auto& order = processor.rack.rackOrder;
        // Erasing first keeps the slot in the order exactly once, at the end.
        order.erase(std::remove(order.begin(), order.end(), free), order.end());
        order.push_back(free);
    }
    processor.updateLatency();
    return free;
}

void removeHostedPlugin(zembrik2::Zembrik2Processor& processor, int key)
{
    // Example: the base key plus 1 is instrument layer 1; effect keys are the slot numbers
    // themselves.
    const int layer = key - zembrik2::instrumentSlotKeyBase;
    if (layer >= 0 && layer < zembrik2::instrumentSlotCount) {
        processor.rack.instrumentSlots[static_cast<size_t>(layer)]->unload();
        const bool anyLeft = std::any_of(processor.rack.instrumentSlots.begin(), processor.rack.instrumentSlots.end(),
                                         [](const auto& slot) { return slot->hasInstances(); });
        // Not the player's own move on "source": the host hears the change without a gesture.
        if (! anyLeft)
            if (auto* source = processor.parameters.getParameter("source"))
                source->setValueNotifyingHost(source->convertTo0to1(0.0f));
    } else if (key >= 0 && key < zembrik2::fxSlotCount) {
        processor.rack.fxSlots[static_cast<size_t>(key)]->unload();
        const std::scoped_lock lock(processor.rack.rackLock);
        auto& order = processor.rack.rackOrder;
        order.erase(std::remove(order.begin(), order.end(), key), order.end());
    } else {
        // Any other key changes nothing, not even the latency.
        return;
    }
    processor.updateLatency();
}

} // namespace zembrik2ui
