// A bare VST3 host for the GUI tests: loads the plug-in's bundle as a host does, shows its
// editor in a window of its own named "Zembrik VST3 editor" and runs until it is told to
// stop (SIGTERM or SIGINT). ZEMBRIK_HOST_PARAMETER="Name=text" first sets the parameter of
// that name from the text, as a host's automation would.
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<bool> stopRequested{false};

void requestStop(int)
{
    stopRequested = true;
}

void setParameterFromEnvironment(juce::AudioPluginInstance& instance)
{
    const auto setting = juce::SystemStats::getEnvironmentVariable("ZEMBRIK_HOST_PARAMETER", {});
    if (setting.isEmpty())
        return;
    const auto name = setting.upToFirstOccurrenceOf("=", false, false);
    const auto text = setting.fromFirstOccurrenceOf("=", false, false);
    for (auto* parameter : instance.getParameters())
        if (parameter->getName(256) == name) {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost(parameter->getValueForText(text));
            parameter->endChangeGesture();
            return;
        }
    std::fprintf(stderr, "no parameter named %s\n", name.toRawUTF8());
}

// Ends the message loop once a stop was asked for.
struct StopWatch : juce::Timer {
    void timerCallback() override
    {
        if (stopRequested)
            juce::MessageManager::getInstance()->stopDispatchLoop();
    }
};

} // namespace

int main()
{
    // A write to a pipe whose reader went away is an error to answer, as in any host.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    juce::ScopedJuceInitialiser_GUI gui;

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, ZEMBRIK_VST3_BUNDLE);
    if (types.size() != 1) {
        std::fprintf(stderr, "no plug-in in %s\n", ZEMBRIK_VST3_BUNDLE);
        return 1;
    }
    juce::String error;
    auto instance = format.createInstanceFromDescription(*types[0], 44100.0, 512, error);
    if (instance == nullptr) {
        std::fprintf(stderr, "the plug-in did not load: %s\n", error.toRawUTF8());
        return 1;
    }
    instance->prepareToPlay(44100.0, 512);
    setParameterFromEnvironment(*instance);

    std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
    if (editor == nullptr) {
        std::fprintf(stderr, "the plug-in made no editor\n");
        return 1;
    }
    editor->setName("Zembrik VST3 editor");
    editor->setTopLeftPosition(40, 40);
    editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible(true);

    StopWatch stopWatch;
    stopWatch.startTimer(50);
    juce::MessageManager::getInstance()->runDispatchLoop();

    editor.reset();
    instance->releaseResources();
    instance.reset();
    return 0;
}
