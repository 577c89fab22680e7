// Playing a hosted instrument from the engine's voices: one MIDI note per sounding voice,
// its glide sent as pitch bend. Audio thread, while the slot's lock is held.
#include "processor/rack/DriveLog.h"
#include "processor/rack/InstrumentSlot.h"
#include "processor/rack/PluginLoading.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zembrik2 {

namespace {

// Per-note channels begin here: voice 0 plays on channel 2 and voice 7 on channel 9.
constexpr int firstMemberChannel = 2;

// The nearest MIDI note to a target pitch (halves away from zero), within 0 .. 127.
int noteForTarget(float target)
{
    // Examples: 60.5 gives 61, 200 gives 127, and -3 gives 0.
    if (!(target > 0.0f)) // also catches NaN
        return 0;
    return static_cast<int>(std::round(std::min(target, 127.0f)));
}

// The diagnostics' time of an event at `position` in the block being rendered.
double driveSeconds(int position)
{
    // Divides by 48000 whatever the host's rate is; a negative position counts as 0.
    return static_cast<double>(renderedSamples() + static_cast<uint64_t>(std::max(0, position))) / 48000.0;
}

} // namespace

int InstrumentSlot::voiceChannel(int voice) const
{
    // Only per-note mode with bends gives each voice its own channel. Multi mode and a non-bending
    // plug-in both use channel 1.
    return perNote && bends ? voice + firstMemberChannel : 1;
}

int InstrumentSlot::voiceBuffer(int voice) const
{
    // Per-note mode puts every voice into buffer 0 for its single instance. Multi mode gives voice
    // i buffer i, which render feeds to instance i.
    return perNote ? 0 : voice;
}

void InstrumentSlot::sendSetup(int position)
{
    // A non-bending plug-in gets no set-up. Multi mode sends the bend-sensitivity RPN on channel 1
    // into every instance's buffer.
    if (!bends)
        return;
    if (perNote) {
        sendPerNoteSetup(voiceMidi[0], position);
        return;
    }
    for (auto& buffer : voiceMidi)
        sendRpn(buffer, position, 1, rpnBendSensitivity, rpnData);
}

void InstrumentSlot::driveVoices(const VoiceSnapshots& snapshot, int position)
{
    // True when some voice already holds a note. The first note-on while none is held sends the
    // set-up before it.
    bool any = std::any_of(voices.begin(), voices.end(), [](const auto& v) { return v.on; });
    // With bends, a note change of up to range - 0.01 semitones is glided by bend; for example,
    // range 48 gives a tolerance of 47.99, so a jump of 48 retriggers. Without bends the tolerance
    // is 0, so any change retriggers.
    const float tolerance = bends ? range - 0.01f : 0.0f;

    for (int i = 0; i < rackVoiceCount; ++i) {
        const VoiceSnapshot& engineVoice = snapshot[static_cast<size_t>(i)];
        VoiceMidiState& voice = voices[static_cast<size_t>(i)];
        auto& buffer = voiceMidi[static_cast<size_t>(voiceBuffer(i))];
        const int channel = voiceChannel(i);
        const int note = noteForTarget(engineVoice.target);

        if (voice.on) {
            // The held note continues only while the engine voice still sounds in the same
            // generation; otherwise the note is ended below.
            if (engineVoice.sounding && engineVoice.generation == voice.generation) {
                const int d = note - voice.note;
                const bool retrigger = d != 0 && (voice.straight || std::abs(d) > tolerance);
                if (!retrigger) {
                    if (bends && !voice.straight) {
                        const int bend = pitchBendValue(engineVoice.pitch, voice.note, range);
                        // A bend is sent only when its value changes, measured from the held note
                        // voice.note.
                        if (bend != voice.bend) {
                            sendPitchBend(buffer, position, channel, bend);
                            voice.bend = bend;
                        }
                    }
                    continue;
                }
            }
            // This is reached when the voice stopped, started a new generation or needs a
            // retrigger; a still-sounding voice then starts its new note below in the same block.
            sendNoteOff(buffer, position, channel, voice.note);
            if (driveLog != nullptr)
                driveLog->add({driveSeconds(position), i, false, voice.note, voice.bend, voice.straight,
                               engineVoice.sounding, engineVoice.generation, note});
            voice.on = false;
        }

        if (!engineVoice.sounding)
            continue;
        if (!any)
            sendSetup(position);
        voice.note = note;
        voice.generation = engineVoice.generation;
        if (bends) {
            // Straight means the current pitch is further from the target note than the bend can
            // reach. For example, range 2 gives a tolerance of 1.99, so pitch 60 with target 64 is
            // straight. Such a note starts at centre, and it retriggers on any later note change.
            voice.straight = std::abs(engineVoice.pitch - static_cast<float>(note)) > tolerance;
            voice.bend = voice.straight ? bendCentre : pitchBendValue(engineVoice.pitch, note, range);
            // The bend goes out before the note-on at the same position, so the note starts at the
            // current pitch.
            sendPitchBend(buffer, position, channel, voice.bend);
        } else {
            voice.straight = true;
            voice.bend = bendCentre;
        }
        sendNoteOn(buffer, position, channel, note);
        if (driveLog != nullptr)
            driveLog->add({driveSeconds(position), i, true, note, voice.bend, voice.straight});
        voice.on = true;
        // Set so that later voices in this call do not send the set-up again.
        any = true;
    }
}

void InstrumentSlot::releaseVoices()
{
    for (int i = 0; i < rackVoiceCount; ++i) {
        VoiceMidiState& voice = voices[static_cast<size_t>(i)];
        if (!voice.on)
            continue;
        // Note-offs go out at position 0 and are not logged.
        sendNoteOff(voiceMidi[static_cast<size_t>(voiceBuffer(i))], 0, voiceChannel(i), voice.note);
        voice.on = false;
    }
}

void InstrumentSlot::render(float* left, float* right, int numSamples, juce::AudioPlayHead* playHead)
{
    // An empty list (taken out by the message thread) renders nothing, but the voices' MIDI is
    // still cleared.
    if (!instances.empty()) {
        if (needsSetup) {
            sendSetup(0);
            needsSetup = false;
        }
        // Each chunk carries the events that fall inside it, shifted to the chunk's start. For
        // example, with blockSize 512 an event at 600 reaches the second chunk at 88.
        for (int start = 0; start < numSamples; start += blockSize) {
            const int count = std::min(numSamples - start, blockSize);
            for (size_t k = 0; k < instances.size(); ++k) {
                auto& instance = *instances[k];
                instance.setPlayHead(playHead);
                growToFit(scratch, instance, blockSize); // grown on the message thread already
                const int channels = channelsFor(instance);
                juce::AudioBuffer<float> view(scratch.getArrayOfWritePointers(), channels, count);
                view.clear();

                blockMidi.clear();
                for (const auto event : voiceMidi[k]) {
                    if (event.samplePosition >= start && event.samplePosition < start + count)
                        blockMidi.addEvent(event.data, event.numBytes, event.samplePosition - start);
                }
                instance.processBlock(view, blockMidi);

                // A mono output is mixed into both sides; add keeps what is already in the signal.
                const int rightChannel = instance.getTotalNumOutputChannels() < 2 ? 0 : 1;
                juce::FloatVectorOperations::add(left + start, view.getReadPointer(0), count);
                juce::FloatVectorOperations::add(right + start, view.getReadPointer(rightChannel), count);
            }
        }
    }
    // Cleared after every call, so no event is sent twice; events driven while the list was out
    // are dropped.
    clearVoiceMidi();
}

} // namespace zembrik2
