/*
 * Turns the pad chord table and the processor's current state into chord names for the editor. The
 * spellings are copied once per scale from the table; chordName checks the pad index before
 * handing a spelling to the ChordNames helpers, and currentChordText gathers key, scale, active
 * pad, progression step and the one-finger flag from the parameters and link atomics into a
 * SoundingChord.
 */
#include "ui/editor/EditorChordText.h"

#include "processor/chords/ChordLogic.h"
#include "processor/chords/Progressions.h"
#include "processor/Zembrik2Processor.h"
#include "ui/editor/ChordNames.h"

#include <array>

namespace zembrik2ui {
namespace {

using PadSpellings = std::array<std::array<PadChordSpelling, 7>, 2>;

// What naming needs of the pad chord table, for the major and the minor pads.
const PadSpellings& padSpellings()
{
    // Built on first call only, as a function-local static, so later calls return the same array.
    static const PadSpellings spellings = [] {
        PadSpellings s{};
        for (size_t scale = 0; scale < 2; ++scale)
            for (size_t pad = 0; pad < 7; ++pad) {
                const auto& row = zembrik2::padChordTable[scale][pad];
                // A fixed-root row keeps root offset 0 whatever rootOffset holds.
                s[scale][pad] = {row.fixedRoot ? 0 : row.rootOffset, row.quality, row.flatRoot};
            }
        return s;
    }();
    return spellings;
}

} // namespace

std::span<const PadChordSpelling> padChordSpellings(bool minor)
{
    // Row 1 holds the minor pads, row 0 the major.
    return padSpellings()[minor ? 1 : 0];
}

juce::String chordName(int pad, int key, bool minor)
{
    const auto pads = padChordSpellings(minor);
    // A pad such as -1 or 7 yields an empty name.
    if (! juce::isPositiveAndBelow(pad, (int) pads.size()))
        return {};
    return chordName(pads[(size_t) pad], key, minor);
}

juce::String currentChordText(const zembrik2::Zembrik2Processor& processor)
{
    const auto& parameters = processor.parameters;
    SoundingChord sounding;
    sounding.key = (int) parameters.getRawParameterValue("key")->load();
    sounding.minor = parameters.getRawParameterValue("minor")->load() > 0.5f;
    sounding.activePad = processor.link.activePad.load();
    sounding.padChords = padChordSpellings(sounding.minor);
    sounding.progressionStep = processor.link.progressionStep.load();
    const int progression = processor.link.stepProgression.load();
    const auto& progressions = zembrik2::buildProgressions();
    // stepNotes stays unset unless both indices are in range: a stepProgression of -1 or a step
    // past the progression's end leaves no step notes.
    if (progression >= 0 && progression < (int) progressions.size() && sounding.progressionStep >= 0
        && sounding.progressionStep < (int) progressions[(size_t) progression].steps.size())
        sounding.stepNotes = &progressions[(size_t) progression].steps[(size_t) sounding.progressionStep].notes;
    sounding.oneFingerOutOfScale = processor.link.oneFingerOutOfScale.load();
    return currentChordText(sounding);
}

} // namespace zembrik2ui
