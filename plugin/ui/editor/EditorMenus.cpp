// The editor's menus: the pickers' content, the top bar's single menu and the wiring of the
// rack menu, the link jacks and the plug-in windows.
#include "ui/editor/Zembrik2Editor.h"

#include "ui/menus/MainMenu.h"
#include "ui/menus/PickerContent.h"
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
        dialog,
        juce::ModalCallbackFunction::create([safe = juce::Component::SafePointer<Zembrik2Editor>(&editor)](int) {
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
    fillSoundPicker(faceWidgets.soundPicker, processor, *presetMenu, [this] { refocus(); });
    fillProgressionPicker(faceWidgets.progressionPicker, processor, [this] { refocus(); });

    faceWidgets.topBar.onMenu = [this] { showOneMenu(); };
    faceWidgets.plusButton.onClick = [this] { showPlusMenu(); };

    faceWidgets.linkJacks.getJacks = [this] { return getJacks(); };
    faceWidgets.linkJacks.onJackClicked = [this](int key) { onJackClicked(key); };
    addChildComponent(faceWidgets.linkJacks);

    processor.onPluginRemoved = [this](int key) { closePluginWindow(key, false); };
}

void Zembrik2Editor::showOneMenu()
{
    face::showList(buildMainMenu(processor, faceWidgets.soundPicker, faceWidgets.progressionPicker), faceWidgets.topBar,
                   mainMenuStyle, [editor = juce::Component::SafePointer<Zembrik2Editor>(this)](int id) {
                       if (editor == nullptr || id < 1)
                           return;
                       chooseFromMainMenu(editor->processor, editor->faceWidgets.soundPicker, id);
                       // Loading a preset may have closed the editor's host window meanwhile.
                       if (editor == nullptr)
                           return;
                       editor->faceWidgets.topBar.repaint();
                       refocusAfterAnyDialog(*editor);
                   });
}

} // namespace zembrik2ui
