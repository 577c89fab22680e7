// Helpers of the widget tests: synthesised mouse events, painting a component into an
// image, a listener that records host gestures, and running the message loop for a while.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/message_loop.h"
#include "ui/face/ListLook.h"

#include <cstdlib>
#include <functional>
#include <vector>


namespace widget_test {

inline juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> position,
                                juce::Point<float> downPosition, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &component, &component, now, downPosition, now, clicks,
                            position != downPosition);
}

inline juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> position)
{
    return mouseAt(component, position, position);
}

// The component alone, at full opacity, on a transparent image of its own size.
inline juce::Image paintToImage(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    return image;
}

inline bool isClear(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getAlpha() == 0;
}

inline bool closeTo(juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
        && std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

// Records "begin", "end" and "value" for every gesture edge and value change of a parameter.
struct GestureRecorder : juce::AudioProcessorParameter::Listener {
    explicit GestureRecorder(juce::AudioProcessorParameter& p)
        : parameter(p)
    {
        parameter.addListener(this);
    }
    ~GestureRecorder() override { parameter.removeListener(this); }

    void parameterValueChanged(int, float) override
    {
        if (events.empty() || events.back() != "value")
            events.push_back("value");
    }
    void parameterGestureChanged(int, bool starting) override { events.push_back(starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
    std::vector<juce::String> events;
};

inline bool hasDisplay()
{
    return std::getenv("DISPLAY") != nullptr;
}

// Runs the message loop until the condition holds or the time is up; true when it held. The
// bound is generous: a loaded machine may keep the loop from a due callback for seconds.
inline bool runMessagesUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(5);
    }
    return true;
}

inline void runMessagesFor(int ms)
{
    runMessagesUntil([] { return false; }, ms);
}

// Runs a command-line tool (xdotool) to its end; true when it succeeded.
inline bool runTool(const juce::StringArray& command)
{
    juce::ChildProcess tool;
    return tool.start(command) && tool.waitForProcessToFinish(20000) && tool.getExitCode() == 0;
}

// The window of the popup list that is open (one in the list look), or null.
inline juce::Component* openListWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent(i);
            c != nullptr && c->isShowing() && dynamic_cast<zembrik2ui::face::ListLook*>(&c->getLookAndFeel()) != nullptr)
            return c;
    return nullptr;
}

// Picks the n-th enabled item (1 = first) of the open list with the keyboard, as a player would.
inline bool pickFromOpenList(int n)
{
    auto* window = openListWindow();
    if (window == nullptr)
        return false;
    for (int i = 0; i < n; ++i)
        window->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    return window->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
}

} // namespace widget_test
