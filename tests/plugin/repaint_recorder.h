// Collects the areas a component's repaints ask for, the way a window's peer would: set it
// as the cached image of the component that stands for the window.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zembrik2ui::testing {

class RepaintRecorder : public juce::CachedComponentImage {
public:
    explicit RepaintRecorder(juce::Component& w) : window(w) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        dirty.add(window.getLocalBounds());
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        dirty.add(area);
        return true;
    }
    void releaseResources() override {}

    juce::Component& window;
    juce::RectangleList<int> dirty;
};

} // namespace zembrik2ui::testing
