// What the sound and progression pickers list: names, sections, badges, the current item and
// what choosing does.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zembrik2 {
class Zembrik2Processor;
struct Progression;
} // namespace zembrik2

namespace zembrik2ui {

class PresetMenu;

namespace face {
class ListPicker;
}

// Index of the first progression titled exactly "Jazz Nights" (the first written for the
// instrument rather than taken from the videos), or the count when none is.
int firstWrittenProgression(const std::vector<zembrik2::Progression>& progressions);

// "FROM THE VIDEOS" before `boundary`, "WRITTEN FOR ZEMBRIK" from it on.
juce::String progressionSection(int index, int boundary);

// The badge of a progression's move value, clamped to 0..4.
juce::String moveBadge(int move);

// Fills the sound picker's functions: the factory sounds by category, the loaded preset's
// name in place of the sound's, and the presets as its extra items.
void fillSoundPicker(face::ListPicker& picker, zembrik2::Zembrik2Processor& processor, PresetMenu& presets,
                     std::function<void()> refocus);

// Fills the progression picker's functions: titles in upper case, sections and move badges.
void fillProgressionPicker(face::ListPicker& picker, zembrik2::Zembrik2Processor& processor,
                           std::function<void()> refocus);

} // namespace zembrik2ui
