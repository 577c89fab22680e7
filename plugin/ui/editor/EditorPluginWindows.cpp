// The windows of hosted plug-ins: opened beside the editor, closed by their button, a jack,
// the rack menu or the slot's removal; and the link jacks that list the hosted effects.
#include "ui/editor/Zembrik2Editor.h"

#include "ui/rack/WindowPlacement.h"

namespace zembrik2ui {
namespace {

// The plug-in's own editor when it offers one that is not shown elsewhere, else a generic
// editor of its parameters.
std::unique_ptr<juce::Component> editorFor(juce::AudioPluginInstance& instance)
{
    if (instance.hasEditor() && instance.getActiveEditor() == nullptr) {
        const juce::ScopedLock lock(instance.getCallbackLock());
        if (auto* own = instance.createEditorIfNeeded())
            return std::unique_ptr<juce::Component>(own);
    }
    return std::make_unique<juce::GenericAudioProcessorEditor>(instance);
}

} // namespace

void Zembrik2Editor::openPluginWindow(int key)
{
    if (const auto open = windows.find(key); open != windows.end()) {
        open->second->toFront(true);
        return;
    }

    juce::AudioPluginInstance* instance = nullptr;
    const int layer = key - zembrik2::instrumentSlotKeyBase;
    if (layer >= 0 && layer < zembrik2::instrumentSlotCount) {
        auto& slot = *processor.rack.instrumentSlots[(size_t) layer];
        if (slot.hasInstances())
            instance = slot.instances.front().get();
    } else if (key >= 0 && key < zembrik2::fxSlotCount) {
        instance = processor.rack.fxSlots[(size_t) key]->instance.get();
    }
    if (instance == nullptr)
        return;

    auto editor = editorFor(*instance);
    juce::String name = instance->getName();
    if (key == zembrik2::instrumentSlotKeyBase) {
        name = processor.rack.instrumentSlots[0]->ref.name;
        // Closing the window compares the synth's state with this to learn whether it changed.
        learning.synthWindowOpened();
    }

    const bool isSynth = key == zembrik2::instrumentSlotKeyBase;
    auto window = std::make_unique<PluginWindow>(name + "  -  linked to Zembrik", std::move(editor), isSynth);
    window->onClose = [editor = juce::Component::SafePointer<Zembrik2Editor>(this), key] {
        juce::MessageManager::callAsync([editor, key] {
            if (editor != nullptr)
                editor->closePluginWindow(key, true);
        });
    };

    const auto size = window->getBounds().getBottomRight() - window->getPosition();
    window->setBounds(
        pluginWindowBounds(getScreenBounds(), desktopDisplays(), (int) windows.size(), size, viewState.scale));
    window->setVisible(true);

    windows[key] = std::move(window);
    faceWidgets.linkJacks.repaint();
}

void Zembrik2Editor::closePluginWindow(int key, bool byUser)
{
    const auto open = windows.find(key);
    if (open == windows.end())
        return;
    windows.erase(open);
    faceWidgets.linkJacks.repaint();

    const int layer = key - zembrik2::instrumentSlotKeyBase;
    if (! byUser || layer < 0 || layer >= zembrik2::instrumentSlotCount)
        return;
    learning.instrumentWindowClosed(layer);
    faceWidgets.soundPicker.repaint();
}

std::vector<LinkJacks::Jack> Zembrik2Editor::getJacks()
{
    std::vector<zembrik2::RackEntry> chain;
    processor.rackEffects(chain);
    std::vector<LinkJacks::Jack> jacks;
    for (const auto& entry : chain)
        if (entry.id >= 0 && entry.id < zembrik2::fxSlotCount)
            jacks.push_back({entry.id, entry.name, false, windows.count(entry.id) > 0});
    return jacks;
}

void Zembrik2Editor::onJackClicked(int key)
{
    if (windows.count(key) > 0)
        closePluginWindow(key, true);
    else
        openPluginWindow(key);
}

} // namespace zembrik2ui
