#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace zembrik2 {

inline constexpr int rackVoiceCount = 8; // one hosted note per engine voice
// While a hosted layer plays, the engine renders in pieces of at most this many samples and the
// layers follow its voices after each piece.
inline constexpr int rackDrivePiece = 32;
inline constexpr int bendCentre = 8192;
inline constexpr int bendMaximum = 16383;
inline constexpr int rpnData = 48;       // bend sensitivity every set-up asks for, in semitones
inline constexpr int hostedVelocity = 100;

// One engine voice as the hosted instruments follow it, read after each rendered piece.
struct VoiceSnapshot {
    bool sounding = false;   // active and gated
    float pitch = 60.0f;     // current pitch in semitones, glide included
    float target = 60.0f;    // pitch the voice glides to, in semitones
    uint32_t generation = 0; // changes whenever the voice takes a new note
};

using VoiceSnapshots = std::array<VoiceSnapshot, rackVoiceCount>;

// What a slot has sent a hosted instrument for one engine voice.
struct VoiceMidiState {
    bool on = false;         // a note sounds in the hosted instrument
    int note = 60;           // its MIDI note number
    int bend = bendCentre;   // last 14-bit pitch bend sent
    uint32_t generation = 0; // engine generation of the voice when the note started
    bool straight = false;   // started unbent and never bent
};

// The 14-bit pitch bend that moves `note` to `pitch` with a bend range of `range` semitones:
// 8192 at the note, clamped to 0 .. 16383.
int pitchBendValue(double pitch, int note, double range);

// Appends one registered-parameter message: controllers 101 = 0, 100 = parameter, 6 = data,
// 38 = 0, all at `position` on the 1-based `channel`. No null message follows.
void sendRpn(juce::MidiBuffer& buffer, int position, int channel, int parameter, int data);

// The registered parameters the set-up messages use.
inline constexpr int rpnBendSensitivity = 0;
inline constexpr int rpnMpeConfiguration = 6;

// The per-note set-up: a lower zone with eight member channels, then the bend range on the
// manager channel and every member channel.
void sendPerNoteSetup(juce::MidiBuffer& buffer, int position);

// Raw channel messages, 1-based channel (limited to 1 .. 16).
void sendNoteOn(juce::MidiBuffer& buffer, int position, int channel, int note);
void sendNoteOff(juce::MidiBuffer& buffer, int position, int channel, int note);
void sendPitchBend(juce::MidiBuffer& buffer, int position, int channel, int bend);

} // namespace zembrik2
