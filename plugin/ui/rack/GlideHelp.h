// A small card that says whether the hosted synth follows Zembrik's glides and what to do when
// it does not. CHECK listens to the synth again; HIDE puts the card away until what it would
// say changes. The editor places it and refreshes it every half second.
#pragma once

#include "ui/rack/SmallButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zembrik2 {
class Zembrik2Processor;
}

namespace zembrik2ui {

class GlideHelp : public juce::Component {
public:
    explicit GlideHelp(zembrik2::Zembrik2Processor& processor);

    // Recomputes the texts, the status code and the visibility from instrument slot 0's glide
    // status; `retrying` while the editor is listening again to a synth that made no sound.
    void updateStatus(bool retrying);

    void paint(juce::Graphics& g) override;
    void resized() override;

    std::function<void()> onChange; // after CHECK has listened again
    zembrik2::Zembrik2Processor& processor;
    SmallButton checkButton;
    SmallButton hideButton;
    int dismissedCode = -1; // the status code HIDE put away
    int statusCode = -1;    // status x 1000, + 100000 while retrying, + the bend range
    juce::String headline;
    juce::String detail;

private:
    void check();
    void hide();
};

} // namespace zembrik2ui
