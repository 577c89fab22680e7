// The top bar's single menu: factory progressions, factory sounds and the player's presets in
// one list, and what choosing each item does.
#pragma once

#include "ui/face/ListStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zembrik2 {
class Zembrik2Processor;
}

namespace zembrik2ui {

namespace face {
class ListPicker;
}

// One id space serves the main menu and the sound picker's list, so that the sound picker's
// extra items answer in both.
namespace menuIds {
inline constexpr int noProgression = 899;
inline constexpr int randomProgression = 900;
inline constexpr int firstProgression = 1;     // progression i has id i + 1
inline constexpr int lastProgression = 1000;
inline constexpr int firstSound = 1001;        // factory sound j has id j + 1001
inline constexpr int lastSound = 9999;
inline constexpr int firstPreset = 10000;      // user preset i has id i + 10000
inline constexpr int saveAs = 20000;
inline constexpr int saveOver = 20001;
inline constexpr int lastPreset = saveAs - 1;
} // namespace menuIds

// The menu's look: the sound list's font, in up to three columns.
inline constexpr face::ListStyle mainMenuStyle{1, 10.5f, 1.3f, 3, false, 0.0f};

// What a main-menu result asks for. `index` is the progression, sound or (for extra) the id.
struct MainMenuChoice {
    enum Kind { nothing, noProgression, randomProgression, progression, sound, extra };
    Kind kind = nothing;
    int index = 0;
};

// Sorts a result into its range. The two fixed progression items are matched before the
// progression range that holds their numbers.
MainMenuChoice classifyMainMenuId(int id);

// The current factory sound: the value of "sound", truncated.
int currentSoundIndex(zembrik2::Zembrik2Processor& processor);

// The main menu as it stands now: "PROGRESSIONS" with INIT and RANDOM, the progressions under
// the progression picker's section names, the sounds under one header per category, then
// whatever the sound picker's extra items add (the presets). Items that would not fit their
// id range are left out.
juce::PopupMenu buildMainMenu(zembrik2::Zembrik2Processor& processor, const face::ListPicker& soundPicker,
                              const face::ListPicker& progressionPicker);

// Carries out a main-menu result; 0 (dismissed) does nothing.
void chooseFromMainMenu(zembrik2::Zembrik2Processor& processor, face::ListPicker& soundPicker, int id);

} // namespace zembrik2ui
