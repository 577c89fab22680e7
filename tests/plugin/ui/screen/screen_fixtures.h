// Seeded voice histories for the chord screen's tests.
#pragma once

#include "ui/screen/ScreenState.h"

#include <juce_graphics/juce_graphics.h>

namespace zembrik2ui::testing {

// What one voice shows at one history position.
struct VoicePoint {
    float pitch = 60.0f;
    float level = 1.0f;
    float value = 0.0f;
    int32_t state = 1;
};

// Writes a voice's history position by position (0 oldest .. 419 newest); the newest column
// is placed mid-ring so the tests cross the ring's wrap.
template <typename PointAt>
void seedVoice(ScreenState& screen, int voice, PointAt&& pointAt)
{
    const auto v = static_cast<size_t>(voice);
    for (int i = 0; i < ScreenState::columns; ++i) {
        const VoicePoint p = pointAt(i);
        const auto c = static_cast<size_t>(screen.columnAt(i));
        screen.pitchHistory[v][c] = p.pitch;
        screen.levelHistory[v][c] = p.level;
        screen.valueHistory[v][c] = p.value;
        screen.stateHistory[v][c] = p.state;
    }
}

inline ScreenState freshState()
{
    ScreenState s;
    s.newestColumn = 137;
    s.columnCount = 1000;
    return s;
}

// Number of sub-paths (moves) in a path.
inline int subPathCount(const juce::Path& path)
{
    int count = 0;
    for (juce::Path::Iterator it(path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            ++count;
    return count;
}

} // namespace zembrik2ui::testing
