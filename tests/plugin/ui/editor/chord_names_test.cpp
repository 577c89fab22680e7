// Chord naming: pad chords in every spelling case, recognition of progression chords, and
// which source the screen's header names.
#include "ui/editor/ChordNames.h"
#include "ui/editor/EditorChordText.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace zembrik2ui {
namespace {

// A short name for the major or minor pad spelling table, used both to name pads and to build the
// SoundingChord cases further down.
std::span<const PadChordSpelling> padsOf(bool minor)
{
    return padChordSpellings(minor);
}

TEST(ChordNames, KeySpellingFollowsTheSignature)
{
    // 'b' = flats, '#' = sharps, by key 0..11.
    const std::string major = "#b#b#b##b#b#";
    // keySpelling returns a reference to one of the two shared tables, flatNames or sharpNames, so
    // the test compares addresses and not contents. For example, key 1 in major is 'b', so it must
    // be flatNames.
    const std::string minor = "b#bb#b#b##b#";
    for (size_t key = 0; key < 12; ++key) {
        SCOPED_TRACE(key);
        EXPECT_EQ(&keySpelling(static_cast<int>(key), false), major[key] == 'b' ? &flatNames : &sharpNames);
        EXPECT_EQ(&keySpelling(static_cast<int>(key), true), minor[key] == 'b' ? &flatNames : &sharpNames);
    }
}

TEST(ChordNames, KeySpellingWrapsKeysOutsideTheOctave)
{
    for (int key = 0; key < 12; ++key)
        for (bool minor : {false, true}) {
            // Keys shifted by -12, -24 or +12 must give the same table as the key itself, so
            // keySpelling reduces negative keys and keys above 11 to 0..11. For example, -11 is
            // spelled like 1.
            EXPECT_EQ(&keySpelling(key - 12, minor), &keySpelling(key, minor)) << key;
            EXPECT_EQ(&keySpelling(key - 24, minor), &keySpelling(key, minor)) << key;
            EXPECT_EQ(&keySpelling(key + 12, minor), &keySpelling(key, minor)) << key;
        }
}

TEST(ChordNames, PadChordNames)
{
    struct Case {
        int key;
        bool minor;
        std::array<const char*, 7> names; // nullptr: not checked
    };
    const Case cases[] = {
        {0, false, {"Cmaj9", "Ebmaj9", "Fmaj9#11", "G6/9", "Abmaj9", "Bb6/9", "Cmaj9"}},
        {9, true, {"Am9", "Bm9", "Dm9", "Em9", "F#m9", "Gm9", "Am9"}},
        // Sharp key, but the borrowed chords keep flat names.
        {6, false, {"F#maj9", "Amaj9", "Bmaj9#11", "C#6/9", "Dmaj9", "E6/9", "F#maj9"}},
        {3, true, {"Ebm9", "Fm9", "Abm9", "Bbm9", "Cm9", "Dbm9", "Ebm9"}},
        {1, false, {"Dbmaj9", "Emaj9", "Gbmaj9#11", "Ab6/9", "Amaj9", "B6/9", "Dbmaj9"}},
        {4, true, {"Em9", "F#m9", "Am9", "Bm9", "C#m9", "Dm9", "Em9"}},
    };
    for (const Case& c : cases)
        for (int pad = 0; pad < 7; ++pad) {
            // Both overloads of chordName are checked against the same row: one takes a spelling
            // entry from the table, the other takes a pad index, and the two must agree for every
            // key, mode and pad.
            EXPECT_EQ(chordName(padsOf(c.minor)[static_cast<size_t>(pad)], c.key, c.minor), c.names[static_cast<size_t>(pad)])
                << "key " << c.key << (c.minor ? " minor" : " major") << ", pad " << pad;
            EXPECT_EQ(chordName(pad, c.key, c.minor), c.names[static_cast<size_t>(pad)])
                << "by pad index: key " << c.key << (c.minor ? " minor" : " major") << ", pad " << pad;
        }
}

TEST(ChordNames, PadIndexOutsideTheTableHasNoName)
{
    // Any pad index outside 0..6, negative or too large, gives the empty string and not a name
    // from a neighbouring entry.
    for (int pad : {-1, 7, 100})
        EXPECT_EQ(chordName(pad, 0, false), "") << pad;
}

TEST(ChordNames, RecognisedChords)
{
    struct Case {
        std::vector<int> notes;
        const char* name;
    };
    // Notes are MIDI note numbers, with 60 as middle C. Each case lists the one name recognition
    // must choose, so ties between a slash chord, a chord without its fifth and the bare bass are
    // settled by these rows.
    const Case cases[] = {
        {{57, 60, 64, 67}, "Am7"},           // bass is the root
        {{64, 67, 72}, "C/E"},               // only C fits: slash chord
        {{60, 62, 64, 71}, "Cmaj9"},         // maj9 without its fifth
        {{50, 62, 74, 86}, "D"},             // one pitch class in several octaves
        {{67, 72, 76}, "C/G"},
        {{58, 60, 63, 67}, "Cm7/Bb"},
        {{60, 65, 67}, "Csus4"},             // F sus2 over C lacks the bass bonus
        {{60, 62, 67}, "Csus2"},
        {{60, 61, 62}, "C"},                 // nothing fits: the bass alone
        {{60, 61, 63}, "Cm"},                // nothing fits, minor third above the bass
        {{64, 67, 70}, "Edim"},
        {{67, 70, 76}, "Gm6"},               // m6 without its fifth beats the dim triad on E
        {{60, 64, 67, 69}, "C6"},            // not a slash chord of A
        {{61, 65, 68, 72}, "C#maj7"},
        {{56, 60, 63, 67}, "Abmaj7"},
        {{62, 66, 69, 72, 76}, "D9"},
        {{60, 67}, "C5"},
        {{60, 64, 68}, "Caug"},
        {{48, 62, 63, 67, 70}, "Cm9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recogniseChord(c.notes), c.name) << c.name;
}

TEST(ChordNames, RecognitionOfNoNotesIsEmpty)
{
    // With an empty note list, the result is the empty string.
    EXPECT_EQ(recogniseChord({}), "");
}

TEST(ChordNames, HeaderTextPicksTheSoundingSource)
{
    const std::vector<int> stepNotes{57, 60, 64, 67};
    const std::vector<int> noNotes;
    struct Case {
        const char* what;
        SoundingChord sounding;
        const char* text;
    };
    // From these cases: a pad index of 0 or more names the pad and wins over everything else.
    // Otherwise a step index of 0 or more names its notes, and gives "" when the pointer is null
    // or the list is empty, without falling back. Otherwise the last field is a one-finger note,
    // spelled by key and mode and taken modulo 12, so 13 in F major gives Dbmaj9.
    const Case cases[] = {
        {"nothing sounds", {0, false, -1, padsOf(false), -1, nullptr, -1}, ""},
        {"negative indices everywhere", {0, false, -5, padsOf(false), -3, nullptr, -2}, ""},
        {"a pad wins over a step", {0, false, 1, padsOf(false), 2, &stepNotes, 4}, "Ebmaj9"},
        {"a pad in minor", {9, true, 5, padsOf(true), -1, nullptr, -1}, "Gm9"},
        {"a pad outside the table", {0, false, 7, padsOf(false), -1, nullptr, -1}, ""},
        {"a step wins over one finger", {0, false, -1, padsOf(false), 3, &stepNotes, 4}, "Am7"},
        {"a step the indices no longer name", {0, false, -1, padsOf(false), 3, nullptr, 4}, ""},
        {"a step without notes", {0, false, -1, padsOf(false), 0, &noNotes, 4}, ""},
        {"one finger in major", {0, false, -1, padsOf(false), -1, nullptr, 1}, "C#maj9"},
        {"one finger in minor", {0, true, -1, padsOf(true), -1, nullptr, 1}, "Dbm9"},
        {"one finger in a sharp minor key", {9, true, -1, padsOf(true), -1, nullptr, 1}, "C#m9"},
        {"one finger in a flat key", {5, false, -1, padsOf(false), -1, nullptr, 13}, "Dbmaj9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(currentChordText(c.sounding), c.text) << c.what;
}

} // namespace
} // namespace zembrik2ui
