/*
 * addItems lists the preset files and the two save items, and keeps the listed files in shown.
 * choose later maps an id back through shown, so a load always names the file that was displayed.
 * Saves go through savePreset, either directly for the save-over item or from the modal dialog
 * that makeSaveDialog builds, and any error text goes to showWarning. The dialog's callback holds
 * safe pointers, so it ends quietly when the owner has closed.
 */
#include "ui/menus/PresetMenu.h"

#include "processor/documents/UserPresets.h"
#include "processor/Zembrik2Processor.h"
#include "ui/menus/MainMenu.h"
#include "ui/kit/Palette.h"

namespace zembrik2ui {
namespace {

// The "SAVE AS..." item's plus sign, in the list's text colour.
std::unique_ptr<juce::Drawable> plusSign()
{
    juce::Path path;
    // Two thin bars centred on the origin form the plus, each 9 units long and 1.4 thick.
    path.addRoundedRectangle(-4.5f, -0.7f, 9.0f, 1.4f, 0.7f, 0.7f);
    path.addRoundedRectangle(-0.7f, -4.5f, 1.4f, 9.0f, 0.7f, 0.7f);
    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath(path);
    drawable->setFill(palette()[0]);
    return drawable;
}

// Saves the sound under name and shows the player what failed, if anything.
void save(zembrik2::Zembrik2Processor& processor, const juce::String& name, const WarningShower& showWarning)
{
    juce::String error;
    // A failure comes back as text in error; it is shown only when non-empty and only when a
    // shower is set.
    zembrik2::savePreset(processor.parameters, processor.soundLoad, error, name);
    if (error.isNotEmpty() && showWarning)
        showWarning("SAVE PRESET", error);
}

} // namespace

PresetMenu::PresetMenu(zembrik2::Zembrik2Processor& p, juce::Component& o)
    : processor(p), owner(o)
{
}

void PresetMenu::addItems(juce::PopupMenu& menu)
{
    // Refreshed at each menu build; choose relies on it matching the last menu shown.
    shown = zembrik2::listPresets();
    // Ids from 20000 on are the save items; presets beyond that range are not offered.
    constexpr int maxShown = menuIds::lastPreset - menuIds::firstPreset + 1;
    // Ids 10000..19999 give 10000 slots; files past the 10000th are cut from the end of the list.
    if (shown.size() > maxShown)
        shown.removeRange(maxShown, shown.size() - maxShown);

    if (! shown.isEmpty()) {
        menu.addSectionHeader("YOUR PRESETS");
        for (int i = 0; i < shown.size(); ++i) {
            const auto name = shown.getReference(i).getFileNameWithoutExtension();
            // The tick compares the file name, in its written case, with the loaded preset's name.
            menu.addItem(menuIds::firstPreset + i, name.toUpperCase(), true, name == processor.soundLoad.presetName);
        }
    }
    menu.addSeparator();
    menu.addItem(menuIds::saveAs, "SAVE AS...", true, false, plusSign());
    // Saving over appears only while a preset is loaded, since it reuses that preset's name.
    if (processor.soundLoad.presetName.isNotEmpty())
        menu.addItem(menuIds::saveOver, "SAVE \"" + processor.soundLoad.presetName.toUpperCase() + "\"");
}

void PresetMenu::choose(int id)
{
    if (id == menuIds::saveAs) {
        showSaveDialog();
        return;
    }
    if (id == menuIds::saveOver) {
        // Neither save path calls onDone; both return before it.
        save(processor, processor.soundLoad.presetName, showWarning);
        return;
    }
    const int index = id - menuIds::firstPreset;
    // An id outside shown loads nothing, but onDone is still called.
    if (index >= 0 && index < shown.size()) {
        const auto& file = shown.getReference(index);
        juce::String error;
        // loadPreset writes into the processor's parameters, engine, oscillator tables, sound-load
        // state and link; any failure text comes back in error.
        zembrik2::loadPreset(processor.parameters, processor.engine, processor.oscTables, processor.soundLoad, processor.link,
                             error, file);
        if (error.isNotEmpty() && showWarning)
            showWarning(file.getFileNameWithoutExtension().toUpperCase(), error);
        // onLoaded fires even when the load failed.
        if (onLoaded)
            onLoaded();
    }
    if (onDone)
        onDone();
}

std::unique_ptr<juce::AlertWindow> PresetMenu::makeSaveDialog() const
{
    auto dialog = std::make_unique<juce::AlertWindow>("SAVE PRESET", "Its name:", juce::MessageBoxIconType::NoIcon,
                                                      nullptr);
    const juce::String initial = processor.soundLoad.presetName.isNotEmpty()
                                     ? processor.soundLoad.presetName
                                     : juce::String(processor.currentSound().name).toLowerCase();
    dialog->addTextEditor("name", initial, {});
    // Return saves (result 1) and Escape cancels (result 0); only result 1 saves in the callback.
    dialog->addButton("SAVE", 1, juce::KeyPress(juce::KeyPress::returnKey));
    dialog->addButton("CANCEL", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    return dialog;
}

void PresetMenu::showSaveDialog()
{
    // Released because enterModalState, with its last argument true, deletes the dialog when it is
    // dismissed.
    auto* dialog = makeSaveDialog().release();
    juce::Component::SafePointer<juce::Component> safeOwner(&owner);
    juce::Component::SafePointer<juce::AlertWindow> safeDialog(dialog);
    // The processor is captured by reference; the owner's safe pointer is the only check that it
    // is still usable.
    auto& target = processor;
    dialog->enterModalState(true,
                            juce::ModalCallbackFunction::create([safeOwner, safeDialog, &target, warn = showWarning](int result) {
                                // Without the editor the processor may be gone as well.
                                if (safeOwner == nullptr)
                                    return;
                                // The typed name is read only while the dialog still exists.
                                if (result == 1 && safeDialog != nullptr)
                                    save(target, safeDialog->getTextEditorContents("name"), warn);
                                safeOwner->repaint();
                            }),
                            true);
    // The window gives the focus to its first button; the name is what the player types.
    if (auto* name = dialog->getTextEditor("name"))
        name->grabKeyboardFocus();
}

} // namespace zembrik2ui
