// Where a component lies on the pixels it is painted into. The editor scales its children,
// and at most scales a child's place on the window falls between pixels (at 0.75 the chord
// screen's top edge lies half-way down a row): a picture kept at the child's own size is then
// resampled by the framework at every paint. A picture made once in the window's pixels under
// the child, drawn through `toPicture`, lands on whole pixels when it is laid back: a plain copy.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zembrik2ui {

struct PixelPlacement {
    float scale = 1.0f;         // pixels per unit of the component
    juce::Point<float> offset;  // where the component's origin lies on its picture, within the first pixel
    juce::Rectangle<int> size;  // the picture: every pixel the component's bounds reach into, at (0, 0)

    // From the component's units to the pixels of its picture.
    juce::AffineTransform toPicture() const { return juce::AffineTransform::scale(scale).translated(offset); }

    // From the picture's pixels back to the component's units.
    juce::AffineTransform fromPicture() const
    {
        return juce::AffineTransform::translation(-offset).scaled(1.0f / scale);
    }

    bool operator==(const PixelPlacement&) const = default;
};

// The placement of a component on the pixels a context paints into, at the context's pixel
// scale: its place in its window tells where its origin falls between pixels. (A paint of the
// component alone, not through its window, puts its origin on a whole pixel.)
PixelPlacement placementOf(const juce::Component& component, juce::Graphics& g);

// The pixels of a placement's picture that the repainted area reaches.
juce::Rectangle<int> picturePixelsShown(juce::Graphics& g, const PixelPlacement& placement);

} // namespace zembrik2ui
