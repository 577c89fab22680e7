// The "+" rack menu: add an installed effect, show or hide a hosted plug-in's window, remove
// a hosted plug-in.
#include "ui/editor/Zembrik2Editor.h"

#include "ui/rack/BundleScan.h"
#include "ui/rack/RackMenu.h"
#include "ui/rack/SynthIsSource.h"

namespace zembrik2ui {

void Zembrik2Editor::showPlusMenu()
{
    auto effects = scanPluginBundles(false);
    sortByMaker(effects);
    auto hosted = hostedEntries(processor);
    auto menu = buildRackMenu(effects, hosted, [this](int key) { return windows.count(key) > 0; });

    // The answer indexes the lists of this moment; the rack may change before it comes.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&faceWidgets.plusButton),
                       [editor = juce::Component::SafePointer<Zembrik2Editor>(this), effects = std::move(effects),
                        hosted = std::move(hosted)](int id) {
                           if (editor != nullptr)
                               editor->chooseFromRackMenu(id, effects, hosted);
                       });
}

void Zembrik2Editor::chooseFromRackMenu(int id, const std::vector<zembrik2::PluginRef>& effects,
                                        const std::vector<HostedEntry>& hosted)
{
    const auto choice = classifyRackMenuId(id, effects.size(), hosted.size());
    switch (choice.kind) {
    case RackMenuChoice::nothing:
        return;
    case RackMenuChoice::add: {
        const auto& chosen = effects[(size_t) choice.index];
        juce::String error;
        const int slot = addRackEffect(processor, error, chosen);
        if (error.isNotEmpty()) {
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, chosen.name, error, "OK");
            return;
        }
        openPluginWindow(slot);
        return;
    }
    case RackMenuChoice::remove:
        removeHostedPlugin(processor, hosted[(size_t) choice.index].key);
        break;
    case RackMenuChoice::toggle: {
        const int key = hosted[(size_t) choice.index].key;
        if (windows.count(key) > 0) {
            closePluginWindow(key, true);
            return;
        }
        if (key == zembrik2::instrumentSlotKeyBase && ! synthIsSource(processor)) {
            // The plug-in is loaded already: this only makes it the sound source again.
            juce::String ignored;
            processor.addSynthPlugin(ignored, processor.rack.instrumentSlots[0]->ref);
        }
        openPluginWindow(key);
        break;
    }
    }
    faceWidgets.soundPicker.repaint();
    updateEnablement();
}

} // namespace zembrik2ui
