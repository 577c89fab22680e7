/*
 * Builds the main menu and carries out its result over the shared menuIds ranges. buildMainMenu
 * lists progressions, factory sounds and the sound picker's extra items. chooseFromMainMenu sorts
 * the result with classifyMainMenuId and hands it to the progression code, the factory sound
 * loader or the picker. Ticks come from the processor's selected progression, its "sound"
 * parameter and the loaded preset name, read when the menu is built.
 */
#include "ui/menus/MainMenu.h"

#include "processor/sounds/FactorySoundApply.h"
#include "processor/sounds/FactorySounds.h"
#include "processor/chords/Progressions.h"
#include "processor/Zembrik2Processor.h"
#include "ui/face/ListPicker.h"

namespace zembrik2ui {

MainMenuChoice classifyMainMenuId(int id)
{
    using namespace menuIds;
    // Zero (the menu dismissed) and negative ids ask for nothing.
    if (id < 1)
        return {};
    // The two fixed ids, 900 and 899, lie below lastProgression, so they are tested before the
    // range. Example: id 5 gives progression 4, id 1001 gives sound 0, and id 20000 falls through
    // to extra with the id itself.
    if (id == randomProgression)
        return {MainMenuChoice::randomProgression, 0};
    // Index -1 is the value chooseFromMainMenu passes to selectProgression for no progression.
    if (id == noProgression)
        return {MainMenuChoice::noProgression, -1};
    if (id <= lastProgression)
        return {MainMenuChoice::progression, id - firstProgression};
    if (id <= lastSound)
        return {MainMenuChoice::sound, id - firstSound};
    return {MainMenuChoice::extra, id};
}

int currentSoundIndex(zembrik2::Zembrik2Processor& processor)
{
    const auto* value = processor.parameters.getRawParameterValue("sound");
    // A missing parameter reads as sound 0; the stored float is truncated, so 3.7 gives 3.
    return value != nullptr ? static_cast<int>(value->load()) : 0;
}

juce::PopupMenu buildMainMenu(zembrik2::Zembrik2Processor& processor, const face::ListPicker& soundPicker,
                              const face::ListPicker& progressionPicker)
{
    using namespace menuIds;
    juce::PopupMenu menu;
    // A negative value means no progression, which ticks INIT.
    const int selected = processor.link.selectedProgression.load();

    menu.addSectionHeader("PROGRESSIONS");
    menu.addItem(noProgression, "INIT (YOU PLAY)", true, selected < 0);
    menu.addItem(randomProgression, "RANDOM", true, false);

    // INIT and RANDOM sit inside the progression range; a progression there would share
    // their ids.
    const auto& progressions = zembrik2::buildProgressions();
    // Only ids 1..898 lie below noProgression, so at most 898 progressions are listed.
    const int progressionCount = std::min(static_cast<int>(progressions.size()), noProgression - firstProgression);
    juce::String header;
    for (int i = 0; i < progressionCount; ++i) {
        // A header is added only when the section name differs from the previous item's, so a run
        // of items shares one header.
        if (progressionPicker.sectionName)
            if (const auto section = progressionPicker.sectionName(i); section != header) {
                header = section;
                menu.addSectionHeader(section);
            }
        menu.addItem(i + firstProgression, juce::String(progressions[static_cast<size_t>(i)].title).toUpperCase(),
                     true, i == selected);
    }

    const auto& sounds = zembrik2::buildFactorySounds();
    // Sound ids run from 1001 to 9999, which leaves room for 8999 sounds.
    const int soundCount = std::min(static_cast<int>(sounds.size()), lastSound - firstSound + 1);
    const int current = currentSoundIndex(processor);
    // While a preset is loaded no factory sound is ticked, even though "sound" still holds an
    // index.
    const bool presetLoaded = processor.soundLoad.presetName.isNotEmpty();
    juce::String category;
    for (int j = 0; j < soundCount; ++j) {
        const auto& sound = sounds[static_cast<size_t>(j)];
        if (juce::String(sound.category) != category) {
            category = sound.category;
            menu.addSectionHeader("SOUNDS  " + juce::String::charToString(0x00B7) + "  " + category);
        }
        menu.addItem(j + firstSound, sound.name, true, j == current && ! presetLoaded);
    }

    // The extra items come back through classifyMainMenuId as extra only when their ids lie above
    // lastSound.
    if (soundPicker.addExtraItems)
        soundPicker.addExtraItems(menu);
    return menu;
}

void chooseFromMainMenu(zembrik2::Zembrik2Processor& processor, face::ListPicker& soundPicker, int id)
{
    const auto choice = classifyMainMenuId(id);
    switch (choice.kind) {
    case MainMenuChoice::nothing:
        break;
    case MainMenuChoice::randomProgression:
        zembrik2::selectRandomProgression(processor.parameters, processor.link, processor.random);
        break;
    case MainMenuChoice::noProgression:
        zembrik2::selectProgression(processor.parameters, processor.link, -1);
        break;
    case MainMenuChoice::progression:
        zembrik2::selectProgression(processor.parameters, processor.link, choice.index);
        break;
    case MainMenuChoice::sound:
        zembrik2::loadFactorySound(processor, choice.index);
        break;
    // The raw id goes to the picker, which tells its own items apart.
    case MainMenuChoice::extra:
        if (soundPicker.onExtraChosen)
            soundPicker.onExtraChosen(choice.index);
        break;
    }
}

} // namespace zembrik2ui
