// The "sound" parameter's oscillators and tables follow it on the message thread, whichever
// thread changed it; the audio thread never builds or installs tables.
#include "processor/sounds/FactorySoundApply.h"
#include "processor/Zembrik2Processor.h"

namespace zembrik2 {

void Zembrik2Processor::parameterChanged(const juce::String& parameterID, float)
{
    // A state or preset being loaded restores the oscillators and tables itself.
    if (parameterID != "sound" || soundLoad.loading.load())
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void Zembrik2Processor::handleAsyncUpdate()
{
    if (soundLoad.loading.load())
        return;
    applySoundOscillators(parameters, engine, oscTables, soundLoad, cached["sound"].whole());
}

} // namespace zembrik2
