// A processor with nothing but an "output" parameter, a recorder of what the host would
// see of it, and mouse events for the top bar's tests.
#pragma once

#include "plugin/processor/bare_processor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace zembrik2ui::testing {

class OutputOnlyProcessor : public zembrik::test::BareProcessor {
public:
    OutputOnlyProcessor()
    {
        addParameter(output = new juce::AudioParameterFloat(juce::ParameterID{"output", 1}, "Output",
                                                            juce::NormalisableRange<float>(-60.0f, 0.0f, 0.0f, 2.2f),
                                                            0.0f));
    }

    juce::AudioParameterFloat* output = nullptr;
};

// Counts the gestures and value changes a host would be told about.
struct HostRecord : juce::AudioProcessorParameter::Listener {
    int gestureBegins = 0;
    int gestureEnds = 0;
    int valueChanges = 0;
    void parameterValueChanged(int, float) override { ++valueChanges; }
    void parameterGestureChanged(int, bool starting) override { ++(starting ? gestureBegins : gestureEnds); }
};

inline juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> at, juce::Point<float> downAt,
                                juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, downAt, now, 1, at != downAt);
}

inline juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> at,
                                juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    return mouseAt(c, at, at, mods);
}

} // namespace zembrik2ui::testing
