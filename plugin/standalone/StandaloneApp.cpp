// The standalone program's application, in place of JUCE's own (the build sets
// JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP): JUCE's standalone window on the instrument, opened as
// JUCE's application opens it, but with its settings file opened through the document guard
// (StandaloneSettings.h), and the player told when that file was set aside.
#include "standalone/StandaloneSettings.h"
#include "ui/kit/WarningBox.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

// JUCE's window, from our patched copy of its module (its state files read and written safely).
#include "juce-patched/juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h"

#include <memory>

namespace zembrik2ui {
namespace {

juce::String setAsideMessage(const StandaloneSettings& settings)
{
    const juce::String start = "Zembrik could not read its audio settings and started with the default audio and MIDI set-up.";
    if (settings.setAsideAs != juce::File())
        return start + " The file was kept as " + settings.setAsideAs.getFullPathName() + ".";
    return start + " Changes to it last until Zembrik closes: the file "
         + standaloneSettingsOptions().getDefaultFile().getFullPathName() + " could not be moved aside.";
}

class StandaloneApp : public juce::JUCEApplication {
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        settings = openStandaloneSettings();
        const auto background =
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
        window = std::make_unique<juce::StandaloneFilterWindow>(getApplicationName(), background,
                                                                settings.properties.get(), false);
        window->setVisible(true);
        if (settings.refused)
            showWarningBox("Audio settings", setAsideMessage(settings));
    }

    void shutdown() override { window = nullptr; }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();
        // A dialog still open is closed first; the request then comes again.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents()) {
            juce::Timer::callAfterDelay(100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        } else {
            quit();
        }
    }

private:
    StandaloneSettings settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};

} // namespace
} // namespace zembrik2ui

JUCE_CREATE_APPLICATION_DEFINE(zembrik2ui::StandaloneApp)
