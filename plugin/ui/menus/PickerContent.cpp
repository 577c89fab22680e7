/*
 * Fills the two pickers' function slots with lambdas that read the factory sound list and the
 * progression list at each call. On a choice they load the sound or select the progression, then
 * call refocus when one is given. The sound picker shows the loaded preset's name as its text and
 * passes its extra menu items and their results to PresetMenu, using the ids the main menu also
 * uses.
 */
#include "ui/menus/PickerContent.h"

#include "processor/sounds/FactorySoundApply.h"
#include "processor/sounds/FactorySounds.h"
#include "processor/chords/Progressions.h"
#include "processor/Zembrik2Processor.h"
#include "ui/menus/MainMenu.h"
#include "ui/menus/PresetMenu.h"
#include "ui/face/ListPicker.h"

#include <array>

namespace zembrik2ui {

int firstWrittenProgression(const std::vector<zembrik2::Progression>& progressions)
{
    // Every progression before the first match falls in the first section; with no match, all of
    // them do.
    for (size_t i = 0; i < progressions.size(); ++i)
        if (juce::String(progressions[i].title) == "Jazz Nights")
            return static_cast<int>(i);
    return static_cast<int>(progressions.size());
}

juce::String progressionSection(int index, int boundary)
{
    return index < boundary ? "FROM THE VIDEOS" : "WRITTEN FOR ZEMBRIK";
}

juce::String moveBadge(int move)
{
    static const std::array<const char*, 5> badges{"NORMAL", "ECLIPSE", "SKY", "RISER", "FOLD"};
    // Out-of-range moves are clamped: -2 shows NORMAL and 7 shows FOLD.
    return badges[static_cast<size_t>(juce::jlimit(0, 4, move))];
}

void fillSoundPicker(face::ListPicker& picker, zembrik2::Zembrik2Processor& processor, PresetMenu& presets,
                     std::function<void()> refocus)
{
    picker.itemCount = [] { return static_cast<int>(zembrik2::buildFactorySounds().size()); };
    // The processor is captured by reference, so these functions must not be called once it is
    // gone.
    picker.currentIndex = [&processor] { return currentSoundIndex(processor); };
    picker.itemName = [](int i) { return juce::String(zembrik2::buildFactorySounds()[static_cast<size_t>(i)].name); };
    picker.sectionName = [](int i) {
        return juce::String(zembrik2::buildFactorySounds()[static_cast<size_t>(i)].category);
    };
    // refocus is copied into the lambda and may be empty.
    picker.onChoose = [&processor, refocus](int i) {
        zembrik2::loadFactorySound(processor, i);
        if (refocus)
            refocus();
    };
    picker.displayText = [&processor] { return processor.soundLoad.presetName.toUpperCase(); };
    picker.addExtraItems = [&presets](juce::PopupMenu& menu) { presets.addItems(menu); };
    // PresetMenu::choose receives the same ids here as from the main menu.
    picker.onExtraChosen = [&presets](int id) { presets.choose(id); };
}

void fillProgressionPicker(face::ListPicker& picker, zembrik2::Zembrik2Processor& processor,
                           std::function<void()> refocus)
{
    picker.itemCount = [] { return static_cast<int>(zembrik2::buildProgressions().size()); };
    // Negative when no progression is selected.
    picker.currentIndex = [&processor] { return processor.link.selectedProgression.load(); };
    picker.itemName = [](int i) {
        return juce::String(zembrik2::buildProgressions()[static_cast<size_t>(i)].title).toUpperCase();
    };
    picker.sectionName = [](int i) {
        // Computed once, on the first call, and reused; a later change to the list would not move
        // the boundary.
        static const int boundary = firstWrittenProgression(zembrik2::buildProgressions());
        return progressionSection(i, boundary);
    };
    picker.itemBadge = [](int i) { return moveBadge(zembrik2::buildProgressions()[static_cast<size_t>(i)].move); };
    picker.onChoose = [&processor, refocus](int i) {
        zembrik2::selectProgression(processor.parameters, processor.link, i);
        if (refocus)
            refocus();
    };
}

} // namespace zembrik2ui
