/*
 * Plain-value helpers for the editor's timer. They take care of the standalone's output device and
 * buffer, decide when the window scale is stored, drive the meter's rise and fall, and pack the
 * state into values the timer compares from tick to tick to decide what to repaint.
 */
#include "ui/editor/TimerSteps.h"

#include <algorithm>
#include <cmath>

namespace zembrik2ui {

int chosenBufferSize(int currentSize, const juce::Array<int>& available)
{
    // Example: current 512 with {64, 128, 256, 1024} gives 128; sizes of 127 or less are never
    // picked.
    int best = currentSize;
    for (const int size : available)
        if (size > 127 && size < best)
            best = size;
    return best;
}

bool userPickedOutput(const juce::AudioDeviceManager& manager)
{
    // The manager keeps an explicit setup only for choices treated as the player's: the
    // settings dialog's, or one restored from the settings of an earlier run. The device care
    // below never makes its own changes such a choice.
    const auto chosen = manager.createStateXml();
    return chosen != nullptr && chosen->getStringAttribute("audioOutputDeviceName").isNotEmpty();
}

void careForAudioDevice(juce::AudioDeviceManager& manager, juce::String& handledOutput)
{
    const auto& types = manager.getAvailableDeviceTypes();
    // Use the type whose name matches the current one; if none matches, fall back to the first
    // type.
    juce::AudioIODeviceType* type = nullptr;
    for (auto* t : types)
        if (t->getTypeName() == manager.getCurrentAudioDeviceType())
            type = t;
    if (type == nullptr)
        type = types.getFirst();
    if (type == nullptr)
        return;

    const auto names = type->getDeviceNames(false);
    const int defaultIndex = type->getDefaultDeviceIndex(false);
    // Without a valid default output there is nothing to follow.
    if (! juce::isPositiveAndBelow(defaultIndex, names.size()))
        return;
    auto setup = manager.getAudioDeviceSetup();

    // The buffer step runs once per device name, so a device the player later sets to a larger
    // buffer is not pushed back on every tick.
    if (auto* device = manager.getCurrentAudioDevice(); device != nullptr && device->getName() != handledOutput) {
        handledOutput = device->getName();
        const int current = device->getCurrentBufferSizeSamples();
        const int best = chosenBufferSize(current, device->getAvailableBufferSizes());
        if (best != current) {
            setup.bufferSize = best;
            // Passing false keeps this change from being stored as the player's choice, and the
            // setup is read back because the manager may adjust it.
            manager.setAudioDeviceSetup(setup, false);
            setup = manager.getAudioDeviceSetup();
        }
    }

    if (userPickedOutput(manager) || setup.outputDeviceName == names[defaultIndex])
        return;
    setup.outputDeviceName = names[defaultIndex];
    setup.inputDeviceName = {};
    // A rate of zero lets the manager choose one for the new device.
    setup.sampleRate = 0.0;
    setup.inputChannels.clear();
    setup.useDefaultInputChannels = false;
    setup.useDefaultOutputChannels = true;
    manager.setAudioDeviceSetup(setup, false);
}

bool shouldSaveScale(int tick, float scale, float savedScale, bool mouseButtonDown)
{
    // With 60 ticks a cycle, tick % 15 fires four times a cycle; the 0.005 margin stops tiny float
    // drift from causing writes.
    return tick % 15 == 0 && std::abs(scale - savedScale) >= 0.005f && ! mouseButtonDown;
}

float meterFromPeak(float peak)
{
    // Example: peak 0.5 gives about -6 dB, so 54 / 60 ≈ 0.9; peaks under -60 dB give 0, and peaks
    // over 1 are clamped to 1.
    const float db = peak > 0.0f ? std::max(20.0f * std::log10(peak), -60.0f) + 60.0f : 0.0f;
    return std::clamp(db / 60.0f, 0.0f, 1.0f);
}

float meterAfterTick(float level, float peak)
{
    const float v = meterFromPeak(peak);
    // Example: level 0.5 with a quieter peak worth 0.3 becomes 0.488.
    return v > level ? v : std::max(level - 0.012f, 0.0f);
}

TopBarState topBarState(int selectedProgression, bool playing, bool tourVisible, float output, int sound,
                        const juce::String& presetName)
{
    // Output is rounded to tenths, so 0.73 and 0.74 both give 7 and cause no repaint.
    return {selectedProgression, playing, tourVisible, juce::roundToInt(output * 10.0f), sound, presetName};
}

int32_t buttonSignature(bool arpOn, bool arpSync, bool oneFinger, bool playing, bool tourVisible,
                        bool waveViewVisible)
{
    // Each flag has its own bit, so arp on and playing gives 9.
    return (arpOn ? 1 : 0) | (arpSync ? 2 : 0) | (oneFinger ? 4 : 0) | (playing ? 8 : 0) | (tourVisible ? 16 : 0)
           | (waveViewVisible ? 32 : 0);
}

int32_t radioSignature(int arpPattern, int move, bool minor)
{
    // Example: pattern 2, move 3, minor gives 231. The value stays distinct as long as move is
    // within 0..9.
    return 100 * arpPattern + 10 * move + (minor ? 1 : 0);
}

bool moveNeedsTime(int lastMove, int move, float moveTime)
{
    // A negative lastMove keeps the first tick from counting as a switch.
    return lastMove >= 0 && move != 0 && move != lastMove && moveTime < 0.05f;
}

} // namespace zembrik2ui
