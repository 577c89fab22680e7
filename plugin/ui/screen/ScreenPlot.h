// The chord screen's plot worked out from its state, without drawing: axes, voice colours,
// the order voices are drawn in, the trail paths, the crossing stars and the note lines.
// All coordinates are the screen's own design-grid units.
#pragma once

#include "ui/screen/Polyline.h"
#include "ui/screen/ScreenState.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

namespace zembrik2ui::plot {

inline const juce::Rectangle<int> clip{28, 34, 520, 254};
inline constexpr float oldestX = 41.0f;           // x of history position 0
inline constexpr float positionStep = 1.0906922f; // x per history position
inline constexpr float nowX = 498.0f;             // x of the newest record
inline constexpr double windowSeconds = 6.983333; // time shown between oldestX and nowX
inline constexpr double unitsPerSecond = 65.44153;
inline constexpr float bottomY = 281.0f;          // y of pitchLow
inline constexpr float pitchSpan = 237.0f;        // y from pitchLow to pitchHigh
inline constexpr int segmentLength = 30;          // history positions per faded trail segment
inline constexpr int maxStars = 40;
inline constexpr float trailWidth = 1.9f;      // a trail's centre line; its halo is three times as wide
inline constexpr float ribbonEdgeWidth = 0.9f; // each edge of a voice's ribbon
inline constexpr float noteWidth = 2.2f;       // an arpeggiator note's line
inline constexpr float haloWidths = 3.0f;      // a glow stroke's halo, in widths of its line

float positionX(float position);
float timeX(double seconds, double now);
float pitchY(float pitch, float low, float high);

// t^3 (t (6t - 15) + 10).
float smootherStep(float t);

// The colour with an alpha byte for opacity a (0 at or below 0, 255 at or above 1).
juce::Colour withOpacity(juce::Colour colour, float a);

// The colour of a voice, greyed as the colour amount falls.
juce::Colour voiceColour(int voice, bool night, float colourAmount);

// Whether history position i carries a second mark: the column there is a positive
// multiple of 60 columns (one second of audio) since the screen was made.
bool isSecondMark(uint64_t columnCount, int position);

// Voices 0..7 with the top voice (highest audible pitch at the newest column) moved last.
std::array<int, ScreenState::voices> drawingOrder(const ScreenState& state);

// One faded piece of a voice's trail: centre line and ribbon edges over history positions
// first..last. Its lines are cleared and refilled, so one object serves a whole paint.
struct TrailSegment {
    juce::Path centre;
    Polyline lower, upper;
    int lines = 0;          // line pieces in each path; 0 draws nothing
    float levelSum = 0.0f;  // over the drawn positions
    float largestValue = 0.0f;
    float opacity = 0.0f;
};
void buildTrailSegment(const ScreenState& state, int voice, int first, int last, TrailSegment& out);

// Where two voice trails cross; strength fades the oldest part of the history.
struct Star {
    float x, y, strength;
};
struct Stars {
    std::array<Star, maxStars> items;
    int count = 0;
};
Stars findCrossingStars(const ScreenState& state);

// The rows of the plot a paint of the state draws into, as bands across the plot's width:
// around each voice's trail and head (or each note line), each crossing star and each spark.
// Outside them the plot shows the backdrop alone.
juce::RectangleList<int> inkBands(const ScreenState& state, const Stars& stars);

// The line of one note event, or nothing when the slot is empty or out of the window.
struct NoteLine {
    float x0, x1, y;
    float opacity;
    bool sounding;
};
std::optional<NoteLine> noteLine(const NoteEvent& event, const ScreenState& state);

} // namespace zembrik2ui::plot
