// The player's presets in the sound list: one item per preset file, "SAVE AS..." and saving
// over the loaded preset, the save dialog, and loading the chosen file.
#pragma once

#include "ui/kit/WarningBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zembrik2 {
class Zembrik2Processor;
}

namespace zembrik2ui {

class PresetMenu {
public:
    // `owner` is repainted after a save and must outlive this object.
    PresetMenu(zembrik2::Zembrik2Processor& processor, juce::Component& owner);

    std::function<void()> onLoaded; // a listed preset was chosen (whether or not it loaded)
    std::function<void()> onDone;   // after choosing a listed preset, to give the focus back
    // Tells the player that a preset could not be saved or loaded.
    WarningShower showWarning = showWarningBox;

    // Appends "YOUR PRESETS" with the preset files, a separator, "SAVE AS..." and, with a
    // preset loaded, saving over it. The files listed are kept until the next call, so that
    // a result always names the file that was shown.
    void addItems(juce::PopupMenu& menu);

    // Carries out a result of 10000 and above: save as, save over, or load a shown preset.
    // A preset that has gone or changed into something else since the list was shown
    // changes nothing; a save or a load that fails is shown to the player.
    void choose(int id);

    // The save dialog, not yet shown: the name field holds the loaded preset's name, else the
    // current factory sound's name in lower case.
    std::unique_ptr<juce::AlertWindow> makeSaveDialog() const;

    // Shows the save dialog modally; "SAVE" saves the typed name, and the owner repaints.
    void showSaveDialog();

private:
    zembrik2::Zembrik2Processor& processor;
    juce::Component& owner;
    juce::Array<juce::File> shown;
};

} // namespace zembrik2ui
