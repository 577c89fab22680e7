/*
 * Lays a factory progression's timed chords on a beat grid and writes them as a one-track Standard
 * MIDI File. progressionGrid turns step lengths in seconds into beats and snaps them to whole grid
 * units. progressionSequence places each step's notes on that grid, and writeProgressionMidi
 * serialises the sequence. writeProgressionMidiFile picks the progression, renders it into memory
 * and writes the file whole into the private temporary folder.
 */
#include "processor/chords/ProgressionMidiFile.h"

#include "processor/documents/PrivateTemporaryFolder.h"
#include "processor/documents/WholeFileWrite.h"

#include <algorithm>
#include <cmath>

namespace zembrik2 {

namespace {

// Step lengths in beats at 120 beats per minute; the last step ends at the progression's end.
std::vector<double> stepBeats(const Progression& progression)
{
    const auto& steps = progression.steps;
    std::vector<double> beats(steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        const double next = i + 1 < steps.size() ? steps[i + 1].start : progression.length;
        // Two beats per second: a step from 0.0 to 4.8 s lasts 9.6 beats.
        beats[i] = 2.0 * (next - steps[i].start);
    }
    return beats;
}

int gridUnit(std::vector<double> beats)
{
    double median = 8.0;
    if (!beats.empty()) {
        std::sort(beats.begin(), beats.end());
        // For an even count this takes the upper of the two middle values; an empty list keeps 8
        // beats.
        median = beats[beats.size() / 2];
    }
    const auto distance = [median](int unit) { return std::abs(std::log2(median / unit)); };
    int unit = 2;
    // Strict < keeps the smaller unit on a tie. Eclipse's lengths of 9.6, five times 7.92 and 10
    // beats have the median 7.92, nearest to 8.
    for (int candidate : {4, 8, 16})
        if (distance(candidate) < distance(unit))
            unit = candidate;
    return unit;
}

juce::String trackName(const Progression& progression)
{
    return "Zembrik - " + juce::String::fromUTF8(progression.title);
}

} // namespace

ProgressionGrid progressionGrid(const Progression& progression)
{
    const std::vector<double> beats = stepBeats(progression);
    ProgressionGrid grid;
    grid.unit = gridUnit(beats);
    for (double length : beats) {
        grid.starts.push_back(grid.end);
        // Each length is rounded to whole units, at least one: with unit 8, the lengths 9.6, 7.92
        // and 10 each become 8, so Eclipse's seven steps start at 0, 8, ..., 48 and end at 56.
        grid.end += static_cast<int>(std::max(1.0, std::round(length / grid.unit))) * grid.unit;
    }
    return grid;
}

juce::MidiMessageSequence progressionSequence(const Progression& progression)
{
    const ProgressionGrid grid = progressionGrid(progression);
    const auto ticks = [](int beat) { return static_cast<double>(beat) * midiFileTicksPerBeat; };

    juce::MidiMessageSequence sequence;
    sequence.addEvent(juce::MidiMessage::timeSignatureMetaEvent(4, 4), 0.0);
    sequence.addEvent(juce::MidiMessage::textMetaEvent(3, trackName(progression)), 0.0);
    for (size_t i = 0; i < progression.steps.size(); ++i) {
        // Each note ends where the next step starts, so the chords follow each other without a
        // gap.
        const int end = i + 1 < grid.starts.size() ? grid.starts[i + 1] : grid.end;
        for (int note : progression.steps[i].notes) {
            sequence.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), ticks(grid.starts[i]));
            sequence.addEvent(juce::MidiMessage::noteOff(1, note), ticks(end));
        }
    }
    // Links each note-on with its matching note-off in the sequence.
    sequence.updateMatchedPairs();
    return sequence;
}

bool writeProgressionMidi(const Progression& progression, juce::OutputStream& out)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote(midiFileTicksPerBeat);
    file.addTrack(progressionSequence(progression));
    return file.writeTo(out, 1);
}

juce::File writeProgressionMidiFile(juce::String& error, int index)
{
    error = {};
    const auto failed = [&error] {
        error = "Zembrik could not write the progression's MIDI file in the temporary folder.";
        return juce::File();
    };
    const auto& table = buildProgressions();
    if (table.empty())
        return failed();
    // The index is clamped, not wrapped: -1 gives the first progression and any index past the end
    // gives the last.
    const Progression& progression = table[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(table.size()) - 1))];

    const juce::File folder = privateTemporaryFolder();
    if (folder == juce::File())
        return failed();
    const juce::File target = folder.getChildFile(trackName(progression) + ".mid");

    // A reader sees the earlier file or the whole new one, never a part.
    juce::MemoryOutputStream bytes;
    // The whole file is built in memory first, so writeWholeFile receives every byte in one call.
    if (!writeProgressionMidi(progression, bytes) || writeWholeFile(target, bytes.getData(), bytes.getDataSize()).failed())
        return failed();
    return target;
}

} // namespace zembrik2
