// Splits a long popup list into balanced columns without cutting a section in two.
#pragma once

#include "ui/face/ListStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zembrik2ui::face {

// Marks column breaks among the menu's top-level items so that it uses at most
// style.columns columns and its tallest column is as short as possible. A section (a header
// and the items after it) is never split; a menu without headers splits between any items.
// Nothing happens for one column or fewer than two blocks.
void splitIntoColumns(juce::PopupMenu& menu, const ListStyle& style);

} // namespace zembrik2ui::face
