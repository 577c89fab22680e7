// How the face tells the player that something failed: a warning box with a title, a short
// text and one "OK" button, shown without waiting for it (as the rack menu and the wave browser
// tell theirs).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zembrik2ui {

void showWarningBox(const juce::String& title, const juce::String& text);

// The way a component tells its failures; tests put their own in its place.
using WarningShower = std::function<void(const juce::String& title, const juce::String& text)>;

} // namespace zembrik2ui
