// The editor timer's small decisions, on plain values: the standalone's output device and
// buffer size, when to remember the window scale, the output meter and the change tests
// that decide what to repaint.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>

namespace zembrik2ui {

// Ticks in a device-care cycle (about a second at 60 ticks a second); the scale is saved
// on every quarter of it.
inline constexpr int ticksPerCycle = 60;

// The buffer size a newly opened output device is moved to: its smallest offered size above
// 127 samples when that is below the current one, else the current one.
int chosenBufferSize(int currentSize, const juce::Array<int>& available);

// True when the manager holds an output device the player picked in the settings dialog (now
// or in an earlier run): the program then stops following the system's default output.
bool userPickedOutput(const juce::AudioDeviceManager& manager);

// One round of the standalone's device care: moves a newly opened output device to a small
// buffer, and follows the system's default output device (without audio input) unless the
// player picked one. `handledOutput` is the name of the device the buffer step last handled.
void careForAudioDevice(juce::AudioDeviceManager& manager, juce::String& handledOutput);

// True when the window scale should be written now: on every quarter cycle, when it moved
// by 0.005 or more since the last write and no mouse button is held (a resize in progress).
bool shouldSaveScale(int tick, float scale, float savedScale, bool mouseButtonDown);

// The meter level for a peak (linear): 0..1 over -60..0 dB.
float meterFromPeak(float peak);

// The meter jumps up to a louder level and falls by 0.012 a tick.
float meterAfterTick(float level, float peak);

// What the top bar shows, for its change test: progression, playing, tour, "output" in
// tenths, "sound" and the preset name.
struct TopBarState {
    int selectedProgression = -1;
    bool playing = false;
    bool tourVisible = false;
    int outputTenths = 0;
    int sound = 0;
    juce::String presetName;

    bool operator==(const TopBarState&) const = default;
};

TopBarState topBarState(int selectedProgression, bool playing, bool tourVisible, float output, int sound,
                        const juce::String& presetName);

// The change test of the one-finger, play, arp, sync, quick-start and ENGINE buttons.
int32_t buttonSignature(bool arpOn, bool arpSync, bool oneFinger, bool playing, bool tourVisible,
                        bool waveViewVisible);

// The change test of the "move", "minor" and "arpPattern" radios.
int32_t radioSignature(int arpPattern, int move, bool minor);

// True when switching "move" to a moving mode finds no usable move time, which then gets a
// default. lastMove is negative until the first tick has seen "move".
bool moveNeedsTime(int lastMove, int move, float moveTime);

// The move time given to a moving mode that had none, in seconds.
inline constexpr float defaultMoveTime = 2.5f;

} // namespace zembrik2ui
