/*
 * Names chords for the face's header in three ways, and currentChordText picks which applies. A
 * pad chord is named from its table row: the root is the key plus the row's offset, spelled by the
 * key signature unless the row asks for flats. Sounding notes are recognised instead. They fold
 * into a 12-bit pitch-class set, which is rotated onto each candidate root and compared with the
 * quality table. An exact match outranks one with the fifth left out, a root in the bass gains a
 * bonus, and earlier rows win ties.
 */
#include "ui/editor/ChordNames.h"

#include <algorithm>
#include <bit>
#include <initializer_list>

namespace zembrik2ui {

namespace {

// The second modulo maps negative notes into 0..11: -1 % 12 is -1, then (-1 + 12) % 12 is 11.
int pitchClass(int note) { return ((note % 12) + 12) % 12; }

// Each semitone sets its own bit, so {0, 4, 7} gives 0x91. Values must lie in 0..11 for the sets
// to match aboveRoot's 12-bit results.
constexpr uint16_t intervalSet(std::initializer_list<int> semitones)
{
    uint16_t set = 0;
    for (int s : semitones)
        set = static_cast<uint16_t>(set | (1u << s));
    return set;
}

constexpr uint16_t fifth = 1u << 7;

// The set of pitch classes seen from a root: bit i = i semitones above it.
uint16_t aboveRoot(uint16_t pitchClasses, int root)
{
    const unsigned all = pitchClasses;
    // This rotates the 12-bit set down by root; root must be 0..11. Take C, E and G ({0, 4, 7})
    // seen from E (root 4): 4 becomes 0, 7 becomes 3, and 0 wraps to 8, giving {0, 3, 8}. For root
    // 0 the left shift by 12 lands wholly outside the mask.
    return static_cast<uint16_t>(((all >> root) | (all << (12 - root))) & 0xFFFu);
}

} // namespace

const NoteNames& keySpelling(int key, bool minor)
{
    // true = the key's signature has flats, by key 0..11.
    static constexpr std::array<bool, 12> majorFlats{false, true, false, true, false, true,
                                                      false, false, true, false, true, false};
    static constexpr std::array<bool, 12> minorFlats{true, false, true, true, false, true,
                                                      false, true, false, false, true, false};
    // Reducing with pitchClass first lets any key, negative or above 11, index the tables. Key 3
    // major, for example, reads true and is spelled with flats.
    const auto k = static_cast<size_t>(pitchClass(key));
    return (minor ? minorFlats[k] : majorFlats[k]) ? flatNames : sharpNames;
}

const std::array<ChordQuality, 27>& chordQualities()
{
    // Rows are ordered so richer chords come first. Because the score subtracts the row index, an
    // earlier row wins whenever two rows fit equally. Two rows share the text "m11": one carries
    // the ninth and one does not.
    static const std::array<ChordQuality, 27> rows{{
        {"maj9#11", intervalSet({0, 2, 4, 6, 7, 11})},
        {"maj13", intervalSet({0, 2, 4, 7, 9, 11})},
        {"m11", intervalSet({0, 2, 3, 5, 7, 10})},
        {"m11", intervalSet({0, 3, 5, 7, 10})},
        {"13", intervalSet({0, 2, 4, 7, 9, 10})},
        {"maj9", intervalSet({0, 2, 4, 7, 11})},
        {"m9", intervalSet({0, 2, 3, 7, 10})},
        {"6/9", intervalSet({0, 2, 4, 7, 9})},
        {"m6/9", intervalSet({0, 2, 3, 7, 9})},
        {"9", intervalSet({0, 2, 4, 7, 10})},
        {"maj7#11", intervalSet({0, 4, 6, 7, 11})},
        {"maj7", intervalSet({0, 4, 7, 11})},
        {"m7", intervalSet({0, 3, 7, 10})},
        {"7", intervalSet({0, 4, 7, 10})},
        {"m7b5", intervalSet({0, 3, 6, 10})},
        {"7sus4", intervalSet({0, 5, 7, 10})},
        {"6", intervalSet({0, 4, 7, 9})},
        {"m6", intervalSet({0, 3, 7, 9})},
        {"add9", intervalSet({0, 2, 4, 7})},
        {"m(add9)", intervalSet({0, 2, 3, 7})},
        {"", intervalSet({0, 4, 7})},
        {"m", intervalSet({0, 3, 7})},
        {"sus2", intervalSet({0, 2, 7})},
        {"sus4", intervalSet({0, 5, 7})},
        {"dim", intervalSet({0, 3, 6})},
        {"aug", intervalSet({0, 4, 8})},
        {"5", intervalSet({0, 7})},
    }};
    return rows;
}

juce::String chordName(const PadChordSpelling& chord, int key, bool minor)
{
    // Key 2 major with rootOffset 4 gives pitch class 6. The major table reads false at key 2, so
    // the sharp names apply and the result is "F#" plus the quality.
    const int root = pitchClass(key + chord.rootOffset);
    const NoteNames& names = chord.flatRoot ? flatNames : keySpelling(key, minor);
    return juce::String(names[static_cast<size_t>(root)]) + chord.quality;
}

juce::String recogniseChord(const std::vector<int>& notes)
{
    if (notes.empty())
        return {};

    // The bass is the pitch class of the lowest note, whatever order the notes arrive in.
    const int bass = pitchClass(*std::min_element(notes.begin(), notes.end()));
    uint16_t pitchClasses = 0;
    for (int note : notes)
        pitchClasses = static_cast<uint16_t>(pitchClasses | (1u << pitchClass(note)));

    // Unisons and octaves of one pitch class are named by that note alone.
    if (std::popcount(pitchClasses) == 1)
        return stepNoteNames[static_cast<size_t>(bass)];

    // Root candidates: the bass first, then the other pitch classes upwards.
    std::array<int, 12> candidates{};
    size_t candidateCount = 0;
    // The bass is tried first. Because only a strictly higher score replaces the best, it keeps
    // any tie on equal scores.
    candidates[candidateCount++] = bass;
    for (int pc = 0; pc < 12; ++pc)
        if (pc != bass && (pitchClasses & (1u << pc)) != 0)
            candidates[candidateCount++] = pc;

    int best = -1;
    int bestRoot = -1;
    const char* bestQuality = nullptr;
    const auto& qualities = chordQualities();
    for (size_t c = 0; c < candidateCount; ++c) {
        const int root = candidates[c];
        const uint16_t intervals = aboveRoot(pitchClasses, root);
        for (int row = 0; row < static_cast<int>(qualities.size()); ++row) {
            const uint16_t set = qualities[static_cast<size_t>(row)].intervals;
            // An exact match scores 74..100 and a match with the fifth left out scores 34..60; a
            // fifth may only be dropped from sets of four or more notes that contain one. Having
            // the root in the bass adds 50. Take E, G and C (52, 55, 60). Root E sees {0, 3, 8},
            // which matches nothing. Root C sees {0, 4, 7}, row 20, for a score of 80, so the
            // result is "C/E".
            int score;
            if (intervals == set)
                score = 100 - row;
            else if ((set & fifth) != 0 && std::popcount(set) >= 4
                     && intervals == static_cast<uint16_t>(set & ~fifth))
                score = 60 - row; // the chord with its fifth left out
            else
                continue;
            if (root == bass)
                score += 50;
            if (score > best) {
                best = score;
                bestRoot = root;
                bestQuality = qualities[static_cast<size_t>(row)].text;
            }
        }
    }

    // When nothing fits, the bass names the chord, with "m" added if the note a minor third above
    // the bass sounds.
    if (best < 0) {
        juce::String name = stepNoteNames[static_cast<size_t>(bass)];
        if ((pitchClasses & (1u << ((bass + 3) % 12))) != 0)
            name << "m";
        return name;
    }

    juce::String name = juce::String(stepNoteNames[static_cast<size_t>(bestRoot)]) + bestQuality;
    // Notes spelled through stepNoteNames carry no key, so the slash bass uses the same spelling
    // as the root.
    if (bestRoot != bass)
        name << "/" << stepNoteNames[static_cast<size_t>(bass)];
    return name;
}

juce::String currentChordText(const SoundingChord& sounding)
{
    if (sounding.activePad >= 0) {
        // A pad index past the table yields empty text rather than falling back to the progression
        // or one-finger sources.
        if (sounding.activePad >= static_cast<int>(sounding.padChords.size()))
            return {};
        return chordName(sounding.padChords[static_cast<size_t>(sounding.activePad)], sounding.key,
                         sounding.minor);
    }
    if (sounding.progressionStep >= 0)
        return sounding.stepNotes != nullptr ? recogniseChord(*sounding.stepNotes) : juce::String();
    if (sounding.oneFingerOutOfScale >= 0) {
        const NoteNames& names = keySpelling(sounding.key, sounding.minor);
        // The out-of-scale root is spelled by the key signature and given the key's tonic quality:
        // "m9" in minor, "maj9" in major.
        return juce::String(names[static_cast<size_t>(pitchClass(sounding.oneFingerOutOfScale))])
             + (sounding.minor ? "m9" : "maj9");
    }
    return {};
}

} // namespace zembrik2ui
