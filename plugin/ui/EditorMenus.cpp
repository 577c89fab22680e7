// The editor's menus: the pickers' content, the top bar's single menu and the wiring of the
// rack menu, the link jacks and the plug-in windows.
#include "ui/Zembrik2Editor.h"

#include "ui/MainMenu.h"
#include "ui/PickerContent.h"
#include "ui/face/ShowList.h"

namespace zembrik2ui {
namespace {

// Gives the keys back to the face, or, when the choice opened a dialog (the preset's name),
// once that dialog has closed: while it is open, what the player types goes into it.
void refocusAfterAnyDialog(Zembrik2Editor& editor)
{
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    if (dialog == nullptr) {
        editor.refocus();
        return;
    }
    juce::ModalComponentManager::getInstance()->attachCallback(
        dialog, juce::ModalCallbackFunction::create([safe = juce::Component::SafePointer<Zembrik2Editor>(&editor)](int) {
            if (safe != nullptr)
                safe->refocus();
        }));
}

} // namespace

void Zembrik2Editor::wireMenus()
{
    presetMenu = std::make_unique<PresetMenu>(processor, *this);
    presetMenu->onLoaded = [this] { updateEnablement(); };
    presetMenu->onDone = [this] { refocus(); };
    fillSoundPicker(soundPicker, processor, *presetMenu, [this] { refocus(); });
    fillProgressionPicker(progressionPicker, processor, [this] { refocus(); });

    topBar.onMenu = [this] { showOneMenu(); };
    plusButton.onClick = [this] { showPlusMenu(); };

    linkJacks.getJacks = [this] { return getJacks(); };
    linkJacks.onJackClicked = [this](int key) { onJackClicked(key); };
    addChildComponent(linkJacks);

    processor.onPluginRemoved = [this](int key) { closePluginWindow(key, false); };
}

void Zembrik2Editor::showOneMenu()
{
    face::showList(buildMainMenu(processor, soundPicker, progressionPicker), topBar, mainMenuStyle,
                   [editor = juce::Component::SafePointer<Zembrik2Editor>(this)](int id) {
                       if (editor == nullptr || id < 1)
                           return;
                       chooseFromMainMenu(editor->processor, editor->soundPicker, id);
                       // Loading a preset may have closed the editor's host window meanwhile.
                       if (editor == nullptr)
                           return;
                       editor->topBar.repaint();
                       refocusAfterAnyDialog(*editor);
                   });
}

} // namespace zembrik2ui
