/*
 * Builds the factory sound catalogue from four constant tables. voiceRows and mainRows hold one
 * row per sound in catalogue order. fmRows and oscRows are sparse and name the sound index they
 * belong to. assemble merges the four tables into one FactorySound for an index.
 * buildFactorySounds does this for every voice row once, on first use, and hands out the same
 * vector afterwards.
 */
#include "processor/sounds/FactorySounds.h"

#include <array>
#include <cstddef>

namespace zembrik2 {

namespace {

// The columns of the catalogue as separate tables, so that each reads like one sheet.

struct VoiceRow {
    const char* name;
    const char* category;
    // The table uses modes 0 to 3; the value is copied unchanged into FactorySound.voiceMode.
    int32_t voiceMode;
    int32_t sawCount;
    // Each of these is copied into the FactorySound field of the same name.
    float pulse, decay, sustain, filterEnv, filterEnvDecay, resonance, noise, vowel, voiceLevel;
};

// The row position is the sound index and the "sound" parameter's value. The length of this table
// sets the catalogue size, and mainRows is indexed by the same position, so it needs at least as
// many rows.
constexpr std::array<VoiceRow, 24> voiceRows{{
    {"ZEMBRIK SAW", "SAW", 0, 9, 0.0f, 0.4f, 1.0f, 0.0f, 0.6f, 0.17f, 0.0f, 0.0f, 1.0f},
    {"DREAM SAW", "SAW", 0, 7, 0.0f, 0.4f, 1.0f, 0.0f, 0.6f, 0.12f, 0.0f, 0.0f, 1.23f},
    {"HYPER SAW", "SAW", 0, 9, 0.0f, 0.4f, 1.0f, 0.0f, 0.6f, 0.1f, 0.0f, 0.0f, 1.12f},
    {"HOLLOW SQUARE", "SAW", 0, 7, 1.0f, 0.4f, 1.0f, 0.0f, 0.6f, 0.25f, 0.0f, 0.0f, 1.1f},
    {"VELVET PAD", "PAD", 0, 9, 0.0f, 0.4f, 1.0f, 0.0f, 0.6f, 0.1f, 0.0f, 0.0f, 1.23f},
    {"AIR PAD", "PAD", 0, 7, 0.3f, 0.4f, 1.0f, 0.0f, 0.6f, 0.17f, 0.08f, 0.0f, 1.29f},
    {"WARM PAD", "PAD", 0, 7, 0.6f, 0.4f, 1.0f, 0.0f, 0.6f, 0.25f, 0.0f, 0.0f, 1.15f},
    {"DREAM PLUCK", "PLUCK", 0, 5, 0.0f, 0.9f, 0.0f, 0.5f, 0.25f, 0.2f, 0.0f, 0.0f, 2.15f},
    {"GLASS PLUCK", "PLUCK", 1, 9, 0.0f, 1.1f, 0.0f, 0.0f, 0.6f, 0.17f, 0.0f, 0.0f, 2.1f},
    {"WOOD MALLET", "PLUCK", 1, 9, 0.0f, 0.7f, 0.0f, 0.0f, 0.6f, 0.17f, 0.0f, 0.0f, 2.37f},
    {"ELECTRIC PIANO", "KEYS", 1, 9, 0.0f, 4.0f, 0.0f, 0.0f, 0.6f, 0.17f, 0.0f, 0.0f, 1.35f},
    {"FELT KEYS", "KEYS", 1, 9, 0.0f, 2.5f, 0.0f, 0.3f, 0.4f, 0.17f, 0.0f, 0.0f, 1.26f},
    {"SOFT ORGAN", "KEYS", 1, 9, 0.0f, 0.4f, 1.0f, 0.0f, 0.6f, 0.17f, 0.0f, 0.0f, 0.91f},
    {"CRYSTAL BELL", "BELL", 1, 9, 0.0f, 5.0f, 0.0f, 0.0f, 0.6f, 0.17f, 0.0f, 0.0f, 1.88f},
    {"AIR CHOIR", "VOX", 2, 7, 0.0f, 0.4f, 1.0f, 0.0f, 0.6f, 0.17f, 0.0f, 0.0f, 1.58f},
    {"DARK CHOIR", "VOX", 2, 5, 0.0f, 0.4f, 1.0f, 0.0f, 0.6f, 0.17f, 0.0f, 0.8f, 0.78f},
    {"GLIDE VOICE", "LEAD", 0, 7, 0.0f, 0.4f, 1.0f, 0.0f, 0.6f, 0.15f, 0.0f, 0.0f, 1.22f},
    {"PURE SINE", "SINE", 1, 9, 0.0f, 0.4f, 1.0f, 0.0f, 0.6f, 0.17f, 0.0f, 0.0f, 1.2f},
    {"VOCAL PAD", "WAVETABLE", 3, 9, 0.0f, 0.4f, 1.0f, 0.0f, 0.6f, 0.1f, 0.0f, 0.0f, 1.66f},
    {"GLASS KEYS", "WAVETABLE", 3, 9, 0.0f, 1.5f, 0.25f, 0.0f, 0.6f, 0.1f, 0.0f, 0.0f, 1.65f},
    {"DIGITAL PLUCK", "WAVETABLE", 3, 9, 0.0f, 0.6f, 0.0f, 0.5f, 0.3f, 0.2f, 0.0f, 0.0f, 2.1f},
    {"SHIMMER PAD", "WAVETABLE", 3, 9, 0.0f, 0.4f, 1.0f, 0.0f, 0.6f, 0.1f, 0.0f, 0.0f, 1.79f},
    {"HOLLOW LEAD", "WAVETABLE", 3, 9, 0.0f, 0.4f, 1.0f, 0.0f, 0.6f, 0.15f, 0.0f, 0.0f, 0.72f},
    {"VOX SAW", "WAVETABLE", 0, 7, 0.0f, 0.4f, 1.0f, 0.0f, 0.6f, 0.17f, 0.0f, 0.0f, 1.0f},
}};

struct FmRow {
    // Catalogue index this row applies to; -1 in defaultFm matches no sound.
    int sound;
    float fmRatio, fmIndexStart, fmIndexEnd, fmDecay, fm2Ratio, fm2Index, fm2Decay, fm2Level, harmonic2, harmonic3;
    int32_t fmStack;
};

// Every sound not listed here has the FM values of `defaultFm`.
constexpr FmRow defaultFm{-1, 1.0f, 0.0f, 0.0f, 0.5f, 14.0f, 0.0f, 0.04f, 0.0f, 0.0f, 0.0f, 3};

// These rows cover sounds 8 to 13 and 17. For example, sound 9 (WOOD MALLET) gets ratio 3.99 and
// fmStack 1 in place of the defaults. Sound 17 differs from defaultFm only in fmStack 1.
constexpr std::array<FmRow, 7> fmRows{{
    {8, 2.0f, 2.2f, 0.0f, 0.25f, 14.0f, 0.0f, 0.04f, 0.0f, 0.0f, 0.0f, 3},
    {9, 3.99f, 1.5f, 0.0f, 0.06f, 14.0f, 0.0f, 0.04f, 0.0f, 0.0f, 0.0f, 1},
    {10, 1.0f, 1.8f, 0.35f, 0.9f, 14.0f, 1.2f, 0.035f, 0.35f, 0.0f, 0.0f, 3},
    {11, 1.0f, 0.9f, 0.1f, 0.5f, 14.0f, 0.0f, 0.04f, 0.0f, 0.15f, 0.0f, 3},
    {12, 1.0f, 0.0f, 0.0f, 0.5f, 14.0f, 0.0f, 0.04f, 0.0f, 0.5f, 0.3f, 3},
    {13, 3.5f, 3.0f, 0.2f, 1.5f, 14.0f, 0.0f, 0.04f, 0.0f, 0.0f, 0.0f, 3},
    {17, 1.0f, 0.0f, 0.0f, 0.5f, 14.0f, 0.0f, 0.04f, 0.0f, 0.0f, 0.0f, 1},
}};

struct MainRow {
    float detune, wash, sub, width, tone, attack, release, vibrato, vibRate, chorus, chorusDepth, chorusRate, space,
        spaceSize, delayMix;
};

// Row i belongs to sound i. The values are in MainRow's field order, from detune to delayMix. For
// example, row 0 gives tone 20000 and attack 0.001.
constexpr std::array<MainRow, 24> mainRows{{
    {24, 0, 0, 1, 20000, 0.001f, 1, 0, 5.5f, 0, 0.5f, 0.5f, 0, 0.5f, 0},
    {28, 0, 0, 1, 3400, 0.3f, 2, 0, 5.5f, 0.18f, 0.5f, 0.5f, 0.32f, 0.6f, 0},
    {42, 20, 0.25f, 1.4f, 12000, 0.005f, 1.2f, 0, 5.5f, 0.25f, 0.6f, 0.4f, 0.25f, 0.6f, 0},
    {18, 0, 0, 1, 4500, 0.01f, 1, 0, 5.5f, 0.3f, 0.5f, 0.5f, 0.25f, 0.5f, 0},
    {30, 25, 0, 1.3f, 2200, 1.2f, 3, 0, 5.5f, 0.35f, 0.5f, 0.5f, 0.45f, 0.75f, 0},
    {22, 15, 0, 1, 5000, 1.8f, 4, 0.03f, 4.5f, 0.5f, 0.5f, 0.5f, 0.55f, 0.9f, 0},
    {16, 0, 0.35f, 1, 1200, 0.6f, 2.5f, 0, 5.5f, 0.3f, 0.5f, 0.5f, 0.4f, 0.5f, 0},
    {19, 0, 0, 1, 1800, 0.001f, 0.5f, 0, 5.5f, 0.12f, 0.5f, 0.5f, 0.3f, 0.45f, 0.16f},
    {12, 0, 0, 1, 20000, 0.001f, 0.6f, 0, 5.5f, 0.2f, 0.5f, 0.5f, 0.35f, 0.5f, 0.2f},
    {0, 0, 0, 1, 20000, 0.001f, 0.4f, 0, 5.5f, 0, 0.5f, 0.5f, 0.2f, 0.5f, 0},
    {8, 0, 0, 1, 20000, 0.001f, 0.6f, 0, 5.5f, 0.35f, 0.5f, 0.7f, 0.25f, 0.5f, 0},
    {6, 0, 0, 1, 3500, 0.001f, 0.4f, 0, 5.5f, 0.1f, 0.5f, 0.5f, 0.3f, 0.5f, 0},
    {4, 0, 0, 1, 20000, 0.01f, 0.15f, 0, 5.5f, 0.4f, 0.3f, 5.5f, 0.25f, 0.5f, 0},
    {6, 0, 0, 1, 20000, 0.001f, 2.5f, 0, 5.5f, 0.2f, 0.5f, 0.5f, 0.45f, 0.7f, 0.15f},
    {14, 0, 0, 1, 6000, 0.9f, 2.5f, 0.06f, 5, 0.4f, 0.5f, 0.5f, 0.5f, 0.8f, 0},
    {12, 0, 0, 1, 2500, 1.2f, 3, 0.05f, 4.6f, 0.3f, 0.5f, 0.5f, 0.6f, 0.85f, 0},
    {30, 10, 0, 1, 3600, 0.25f, 2, 0.08f, 5.2f, 0.18f, 0.5f, 0.5f, 0.28f, 0.5f, 0},
    {0, 0, 0.3f, 1, 20000, 0.01f, 0.25f, 0, 5.5f, 0, 0.5f, 0.5f, 0, 0.5f, 0},
    {0, 0, 0, 1, 9000, 0.6f, 2.5f, 0, 5.5f, 0.2f, 0.5f, 0.5f, 0.35f, 0.6f, 0},
    {0, 0, 0, 1, 20000, 0.002f, 1.2f, 0, 5.5f, 0, 0.5f, 0.5f, 0.25f, 0.5f, 0},
    {0, 0, 0, 1, 2500, 0.001f, 0.5f, 0, 5.5f, 0, 0.5f, 0.5f, 0.2f, 0.5f, 0.15f},
    {0, 0, 0, 1, 20000, 1, 3, 0, 5.5f, 0, 0.5f, 0.5f, 0.45f, 0.75f, 0},
    {0, 0, 0, 1, 20000, 0.02f, 0.6f, 0.15f, 5.5f, 0, 0.5f, 0.5f, 0.2f, 0.5f, 0},
    {22, 0, 0, 1, 8000, 0.001f, 1, 0, 5.5f, 0.15f, 0.5f, 0.5f, 0.25f, 0.5f, 0},
}};

struct OscRow {
    // Catalogue index this oscillator belongs to.
    int sound;
    int oscillator; // 0 or 1
    // Copied whole into the sound's osc slot; its wave is a table key.
    FactoryOsc osc;
};

// An oscillator without a wave: the sound switches it off and reads nothing else of it.
constexpr FactoryOsc silentOsc{nullptr, 0.0f, 0.8f, 0.0f, 1, 0.2f, 0.0f, 0.3f, 0, 0.0f};

// Only sounds 18 to 23 have wavetable oscillators here. Sounds 22 and 23 set only oscillator 0, so
// their oscillator 1 stays silentOsc and is switched off when the sound is applied.
constexpr std::array<OscRow, 10> oscRows{{
    {18, 0, {"factory:AH OO", 0.2f, 0.85f, 0.0f, 5, 0.12f, 0.5f, 0.12f, 0, 0.0f}},
    {18, 1, {"factory:SOFT", 0.5f, 0.5f, -12.0f, 1, 0.0f, 0.0f, 0.3f, 0, 0.0f}},
    {19, 0, {"factory:GLASS", 0.6f, 0.85f, 0.0f, 3, 0.06f, 0.0f, 0.3f, 0, 0.0f}},
    {19, 1, {"factory:BELL", 0.7f, 0.35f, 12.0f, 1, 0.0f, 0.0f, 0.3f, 0, 0.0f}},
    {20, 0, {"factory:PHASE DIST", 0.5f, 0.85f, 0.0f, 3, 0.1f, 0.0f, 0.3f, 0, 0.0f}},
    {20, 1, {"factory:SUB", 0.3f, 0.4f, -12.0f, 1, 0.0f, 0.0f, 0.3f, 0, 0.0f}},
    {21, 0, {"factory:SHIMMER", 0.4f, 0.85f, 0.0f, 7, 0.18f, 0.6f, 0.08f, 0, 0.0f}},
    {21, 1, {"factory:AIR", 0.5f, 0.3f, 12.0f, 1, 0.0f, 0.0f, 0.3f, 0, 0.0f}},
    {22, 0, {"factory:HOLLOW", 0.6f, 0.85f, 0.0f, 3, 0.08f, 0.0f, 0.3f, 0, 0.0f}},
    {23, 0, {"factory:VOWELS", 0.3f, 0.6f, 0.0f, 3, 0.1f, 0.3f, 0.2f, 0, 0.0f}},
}};

// index must lie in 0 .. 23, because voiceRows and mainRows are indexed without a check.
FactorySound assemble(int index)
{
    const VoiceRow& v = voiceRows[static_cast<std::size_t>(index)];
    // Linear scan from the defaults. If two rows named the same sound, the later one would win.
    FmRow fm = defaultFm;
    for (const FmRow& row : fmRows)
        if (row.sound == index)
            fm = row;
    const MainRow& m = mainRows[static_cast<std::size_t>(index)];

    // Value-initialised, so any field not assigned below starts at zero or null.
    FactorySound s{};
    s.name = v.name;
    s.category = v.category;
    s.voiceMode = v.voiceMode;
    s.sawCount = v.sawCount;
    s.pulse = v.pulse;
    s.decay = v.decay;
    s.sustain = v.sustain;
    s.filterEnv = v.filterEnv;
    s.filterEnvDecay = v.filterEnvDecay;
    s.resonance = v.resonance;
    s.noise = v.noise;
    s.fmRatio = fm.fmRatio;
    s.fmIndexStart = fm.fmIndexStart;
    s.fmIndexEnd = fm.fmIndexEnd;
    s.fmDecay = fm.fmDecay;
    s.fm2Ratio = fm.fm2Ratio;
    s.fm2Index = fm.fm2Index;
    s.fm2Decay = fm.fm2Decay;
    s.fm2Level = fm.fm2Level;
    s.harmonic2 = fm.harmonic2;
    s.harmonic3 = fm.harmonic3;
    s.fmStack = fm.fmStack;
    s.vowel = v.vowel;
    s.voiceLevel = v.voiceLevel;

    s.detune = m.detune;
    s.wash = m.wash;
    s.sub = m.sub;
    s.width = m.width;
    s.tone = m.tone;
    s.attack = m.attack;
    s.release = m.release;
    s.vibrato = m.vibrato;
    s.vibRate = m.vibRate;
    s.chorus = m.chorus;
    s.chorusDepth = m.chorusDepth;
    s.chorusRate = m.chorusRate;
    s.space = m.space;
    s.spaceSize = m.spaceSize;
    s.delayMix = m.delayMix;

    // Both oscillators start silent, and oscRows then overwrites the slot each row names. A row's
    // oscillator must be 0 or 1, since osc has two entries.
    s.osc[0] = silentOsc;
    s.osc[1] = silentOsc;
    for (const OscRow& row : oscRows)
        if (row.sound == index)
            s.osc[row.oscillator] = row.osc;
    return s;
}

} // namespace

const std::vector<FactorySound>& buildFactorySounds()
{
    // A function-local static is initialised once, and C++ makes that initialisation thread-safe.
    // The returned reference stays valid for the rest of the program.
    static const std::vector<FactorySound> catalogue = [] {
        std::vector<FactorySound> sounds;
        // One FactorySound per voice row, so the catalogue has 24 entries.
        sounds.reserve(voiceRows.size());
        for (int i = 0; i < static_cast<int>(voiceRows.size()); ++i)
            sounds.push_back(assemble(i));
        return sounds;
    }();
    return catalogue;
}

} // namespace zembrik2
