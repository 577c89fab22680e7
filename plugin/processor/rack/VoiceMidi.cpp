/*
 * Builds raw three-byte MIDI events for hosted voices at a sample position: note on and off, pitch
 * bend, RPN writes and the per-note set-up. Channels are 1-based and clamped into 1–16, and data
 * bytes are masked to seven bits.
 */
#include "processor/rack/VoiceMidi.h"

#include <algorithm>
#include <cmath>

namespace zembrik2 {

namespace {

uint8_t channelNibble(int channel)
{
    // Out-of-range channels are pinned: 0 becomes channel 1 and 17 becomes channel 16.
    return static_cast<uint8_t>(std::clamp(channel - 1, 0, 15));
}

void addBytes(juce::MidiBuffer& buffer, int position, uint8_t status, int data1, int data2)
{
    // Masking wraps values rather than clamping them: 128 becomes 0.
    const uint8_t bytes[3] = {status, static_cast<uint8_t>(data1 & 0x7f),
                              static_cast<uint8_t>(data2 & 0x7f)};
    buffer.addEvent(bytes, 3, position);
}

} // namespace

int pitchBendValue(double pitch, int note, double range)
{
    // The offset in semitones is scaled by the range, so pitch 61, note 60 and range 48 give
    // 170.67, which rounds to 171 and yields 8363.
    const double x = (pitch - note) / range;
    // Offsets beyond the range saturate: below −1 gives 0, and above +1 is clamped to
    // `bendMaximum`.
    const double v = x < -1.0 ? -8192.0 : std::min(1.0, x) * 8192.0;
    // std::round rounds halves away from zero.
    return std::clamp(static_cast<int>(std::round(v)) + bendCentre, 0, bendMaximum);
}

void sendRpn(juce::MidiBuffer& buffer, int position, int channel, int parameter, int data)
{
    const uint8_t status = static_cast<uint8_t>(0xB0 | channelNibble(channel));
    // Standard RPN write: CC101 selects MSB 0, CC100 takes the parameter, CC6 carries the data and
    // CC38 zeroes the fine part.
    addBytes(buffer, position, status, 101, 0);
    addBytes(buffer, position, status, 100, parameter);
    addBytes(buffer, position, status, 6, data);
    addBytes(buffer, position, status, 38, 0);
}

void sendPerNoteSetup(juce::MidiBuffer& buffer, int position)
{
    constexpr int memberChannels = 8;
    // Channel 1 announces 8 member channels, then channels 1 to 9 each get the same bend
    // sensitivity.
    sendRpn(buffer, position, 1, rpnMpeConfiguration, memberChannels);
    for (int channel = 1; channel <= 1 + memberChannels; ++channel)
        sendRpn(buffer, position, channel, rpnBendSensitivity, rpnData);
}

void sendNoteOn(juce::MidiBuffer& buffer, int position, int channel, int note)
{
    addBytes(buffer, position, static_cast<uint8_t>(0x90 | channelNibble(channel)), note,
             hostedVelocity);
}

void sendNoteOff(juce::MidiBuffer& buffer, int position, int channel, int note)
{
    addBytes(buffer, position, static_cast<uint8_t>(0x80 | channelNibble(channel)), note, 0);
}

void sendPitchBend(juce::MidiBuffer& buffer, int position, int channel, int bend)
{
    // Low seven bits go first: 8363 is sent as 43 and then 65.
    addBytes(buffer, position, static_cast<uint8_t>(0xE0 | channelNibble(channel)), bend & 0x7f,
             (bend >> 7) & 0x7f);
}

} // namespace zembrik2
