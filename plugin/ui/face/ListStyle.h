// How a popup list of the face looks: its item font, its columns, item numbers and badges.
#pragma once

#include <algorithm>

namespace zembrik2ui::face {

struct ListStyle {
    int weight = 1;            // 0 Outfit Bold, else IBM Plex Mono Medium (and items 25 high)
    float size = 10.5f;        // item text size (label font size)
    float spacing = 1.3f;      // item letter spacing (label font spacing)
    int columns = 1;           // most columns the list may use
    bool numbered = false;     // items 1..9999 show their id, two digits, before the text
    float badgeWidth = 0.0f;   // room kept on the right for the badge (shortcut text)
};

inline constexpr float listSectionHeaderHeight = 30.0f;
inline constexpr float listSeparatorHeight = 12.0f;

// Height of an ordinary item; JUCE and the column split take its integer part.
inline float listItemHeight(const ListStyle& style)
{
    return style.weight != 0 ? 25.0f : std::max(1.9f * style.size, 28.0f);
}

} // namespace zembrik2ui::face
