// Shows a popup list of the face: its look, its columns, its parent window and the answer.
#pragma once

#include "ui/face/ListStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zembrik2ui::face {

// A component with this name, found among the children of the target's ancestors, becomes
// the parent of the list's window; without one the list opens on the desktop.
inline constexpr const char* listParentName = "zembrik.lists";

// That component for the target, or null: the first child so named of the target's nearest
// ancestor that has one.
juce::Component* findListLayer(juce::Component& target);

// Shows the menu next to the target asynchronously, in the list look of the style and split
// into its columns. onResult is called once, later, with the chosen item id or 0 when the
// list was dismissed. Callers' callbacks hold only a SafePointer to their component.
void showList(juce::PopupMenu menu, juce::Component& target, const ListStyle& style,
              std::function<void(int)> onResult);

} // namespace zembrik2ui::face
