/*
 * Runs the editor timer's per-tick work on a ScreenState that the screen only reads.
 * drainVoiceRing takes the records the processor wrote since the last call, in order. For each
 * record it steps the columns up to that record's audio time, opens or closes note events, and
 * writes the record into the newest column. It then re-fits the pitch range. stepColourAndSparks
 * eases the colour amount and throws and moves sparks, stepStatus refreshes the status text, and
 * litNotes feeds stepLights for the keyboard glow.
 */
#include "ui/screen/ScreenFeed.h"

#include <algorithm>
#include <cmath>

namespace zembrik2ui {

namespace {

// A spark takes colour (voice + spark index) mod 8, so the sparks of one burst cycle through
// these.
constexpr std::array<uint32_t, 8> sparkColours{0xFFFF6FA8u, 0xFF6FB4FFu, 0xFF7EE07Eu, 0xFFFFA040u,
                                               0xFFFFE066u, 0xFFFFFFFFu, 0xFFB08CFFu, 0xFF4FD8C8u};

// Where sparks are born and die, in screen units: the plot's right edge, its top and bottom
// rows, and its left edge.
constexpr float sparkOriginX = 498.0f;
constexpr float plotBottomY = 281.0f;
constexpr float plotHeight = 237.0f;
constexpr float sparkLeftEdge = 41.0f;

constexpr double columnSeconds = 1.0 / 60.0;
// throwSparks skips voices below this level, while followRange counts only those above it.
constexpr float audibleLevel = 0.02f;
// Records the writer may be filling while the reader reads.
constexpr uint32_t writerMargin = 64;

size_t at(int i) { return static_cast<size_t>(i); }

void throwSparks(ScreenState& screen, float rise)
{
    // rise 0.005 gives 1 + 2 = 3 sparks a voice, and any rise of 0.04 or more hits the cap of 10;
    // the loop also stops once the screen holds maxSparks.
    const int perVoice = std::min(static_cast<int>(220.0f * rise) + 2, 10);
    const auto newest = at(screen.newestColumn);
    const float span = screen.pitchHigh - screen.pitchLow;
    for (int v = 0; v < ScreenState::voices; ++v) {
        if (screen.levelHistory[at(v)][newest] < audibleLevel)
            continue;
        const float pitch = screen.pitchHistory[at(v)][newest];
        for (int k = 0; k < perVoice && screen.sparks.size() < maxSparks; ++k) {
            const float angle = juce::MathConstants<float>::twoPi * screen.random.nextFloat();
            const float speed = 40.0f + 160.0f * screen.random.nextFloat();
            const float size = 1.2f + 2.0f * screen.random.nextFloat();
            Spark spark;
            spark.x = sparkOriginX;
            // Maps pitch linearly onto the plot: pitchLow lands on row 281 and pitchHigh on 281 -
            // 237 = 44.
            spark.y = plotBottomY - plotHeight * (pitch - screen.pitchLow) / span;
            // The -50 pulls every spark leftwards, towards sparkLeftEdge, where moveSparks drops
            // it.
            spark.vx = speed * std::cos(angle) - 50.0f;
            spark.vy = speed * std::sin(angle);
            spark.life = 1.0f;
            spark.size = size;
            spark.colour = sparkColours[at((v + k) % 8)];
            screen.sparks.push_back(spark);
        }
    }
}

// Velocities are in units per second and each call moves one sixtieth of them; y grows downward,
// so the added 0.6666667 a tick pulls sparks down.
void moveSparks(std::vector<Spark>& sparks)
{
    for (auto& s : sparks) {
        s.x += s.vx / 60.0f;
        s.y += s.vy / 60.0f;
        s.vx *= 0.95f;
        s.vy = 0.95f * s.vy + 0.6666667f; // gravity
        s.life -= 0.01851852f;            // gone after 54 ticks
    }
    // 54 float steps of 1/54 leave a rounding rest above zero; it counts as spent.
    constexpr float spent = 1.0e-4f;
    std::erase_if(sparks, [](const Spark& s) { return s.life <= spent || s.x < sparkLeftEdge; });
}

// 48000 rounds to 48 within 1 Hz and shows "48"; 44100 is 100 Hz off 44000 and shows "44.1".
juce::String rateText(double sampleRate)
{
    const double thousands = std::round(sampleRate / 1000.0);
    if (std::abs(sampleRate - thousands * 1000.0) <= 1.0)
        return juce::String(static_cast<int>(thousands));
    return juce::String(sampleRate / 1000.0, 1);
}

// The first call only schedules the next column, so the first records go into the current one.
// Each crossed boundary copies the previous column forward, so a voice with no new record holds
// its line. Gate starts at 0 because writeNewestColumn keeps the column's maximum.
void advanceColumns(ScreenState& screen, double t)
{
    if (screen.nextColumnTime < 0.0)
        screen.nextColumnTime = t + columnSeconds;
    while (screen.nextColumnTime <= t) {
        const auto previous = at(screen.newestColumn);
        screen.newestColumn = (screen.newestColumn + 1) % ScreenState::columns;
        const auto column = at(screen.newestColumn);
        for (size_t v = 0; v < ScreenState::voices; ++v) {
            screen.pitchHistory[v][column] = screen.pitchHistory[v][previous];
            screen.levelHistory[v][column] = screen.levelHistory[v][previous];
            screen.valueHistory[v][column] = screen.valueHistory[v][previous];
            screen.stateHistory[v][column] = screen.stateHistory[v][previous];
            screen.gateHistory[v][column] = 0.0f;
        }
        screen.nextColumnTime += columnSeconds;
        screen.lastRecordTime = t;
        ++screen.columnCount;
    }
}

// An event takes the next ring slot, overwriting the oldest once the slots wrap. Its end stays -1
// while the voice is gated, and its pitch follows the voice until the gate falls or note mode
// ends.
void followNoteEvents(ScreenState& screen, const UiRingRecord& record, double t, bool noteMode)
{
    for (int v = 0; v < ScreenState::voices; ++v) {
        auto& open = screen.openEvent[at(v)];
        const bool gated = noteMode && record.gate[v] > 0.5f;
        if (gated && open < 0) {
            open = screen.eventWriteIndex;
            screen.noteEvents[at(open)] = {t, -1.0, record.pitch[v], v};
            screen.eventWriteIndex = (screen.eventWriteIndex + 1) % ScreenState::eventSlots;
        } else if (gated) {
            screen.noteEvents[at(open)].pitch = record.pitch[v];
        } else if (open >= 0) {
            screen.noteEvents[at(open)].end = t;
            open = -1;
        }
    }
}

// Later records in a column overwrite pitch, level, detune and jumps, but the gate keeps the
// highest value, so a gate shorter than 1/60 s still shows.
void writeNewestColumn(ScreenState& screen, const UiRingRecord& record)
{
    const auto column = at(screen.newestColumn);
    for (size_t v = 0; v < ScreenState::voices; ++v) {
        screen.pitchHistory[v][column] = record.pitch[v];
        screen.levelHistory[v][column] = record.level[v];
        screen.valueHistory[v][column] = record.detune[v];
        screen.stateHistory[v][column] = static_cast<int32_t>(record.jumps[v]);
        screen.gateHistory[v][column] = std::max(screen.gateHistory[v][column], record.gate[v]);
    }
}

// Follows the audible pitches: the range widens at once and narrows slowly. True when
// anything was audible.
bool followRange(ScreenState& screen)
{
    // Example: audible pitches 60 to 64 give centre 62 and half max(14, 24) / 2 = 12, a target of
    // 50..74. A pitchLow of 48 then creeps to 48.08 while a pitchHigh of 70 jumps to 74. A single
    // audible pitch leaves the range alone but still returns true.
    float lo = 1000.0f, hi = -1000.0f;
    for (size_t v = 0; v < ScreenState::voices; ++v)
        for (size_t c = 0; c < ScreenState::columns; ++c)
            if (screen.levelHistory[v][c] > audibleLevel) {
                lo = std::min(lo, screen.pitchHistory[v][c]);
                hi = std::max(hi, screen.pitchHistory[v][c]);
            }
    if (hi > lo) {
        const float centre = (lo + hi) / 2.0f;
        const float half = std::max(hi - lo + 10.0f, 24.0f) / 2.0f;
        const float low = centre - half, high = centre + half;
        screen.pitchLow = low < screen.pitchLow ? low : screen.pitchLow + 0.04f * (low - screen.pitchLow);
        screen.pitchHigh = high > screen.pitchHigh ? high : screen.pitchHigh + 0.04f * (high - screen.pitchHigh);
    }
    return hi > -1000.0f;
}

} // namespace

// Example: 1000 Hz gives log2 9.9658, minus 7.9658 is 2, over 6 is 0.333.
float colourTarget(float toneHz)
{
    // log2(250) = 7.965784; six octaves up to 16 kHz.
    return std::clamp((std::log2(std::max(toneHz, 20.0f)) - 7.965784f) / 6.0f, 0.0f, 1.0f);
}

bool stepColourAndSparks(ScreenState& screen, float toneHz)
{
    const float target = colourTarget(toneHz);
    const float before = screen.colourAmount;
    // Closes 18 % of the gap a tick and snaps within 0.002; going from 0 towards 1, the first tick
    // rises 0.18 and throws 10 sparks a voice.
    float amount = before + 0.18f * (target - before);
    if (std::abs(target - amount) < 0.002f)
        amount = target;
    screen.colourAmount = amount;
    const float change = amount - before;

    if (change > 0.004f)
        throwSparks(screen, change);
    moveSparks(screen.sparks);
    return colourMoved(before, amount) || ! screen.sparks.empty();
}

bool colourMoved(float before, float after)
{
    return std::abs(after - before) > 0.0001f;
}

juce::String statusLine(double sampleRate, int blockSize, int latencySamples, float cpuLoad, float cpuPeak)
{
    if (! (sampleRate > 0.0))
        return {};
    // Example: 512 samples of latency at 48000 Hz reads "LAT 10.7 MS".
    return "CPU " + juce::String(cpuLoad, 1) + " %  PEAK " + juce::String(juce::roundToInt(cpuPeak)) + " %   "
           + rateText(sampleRate) + " KHZ / " + juce::String(blockSize) + "   LAT "
           + juce::String(latencySamples * 1000.0 / sampleRate, 1) + " MS";
}

bool stepStatus(ScreenState& screen, double sampleRate, int blockSize, int latencySamples, float cpuLoad,
                float cpuPeak)
{
    // Text is rebuilt only on every 15th call, and a rebuilt text equal to the old one asks for no
    // repaint.
    if (++screen.statusTicks < 15)
        return false;
    screen.statusTicks = 0;
    auto text = statusLine(sampleRate, blockSize, latencySamples, cpuLoad, cpuPeak);
    if (text == screen.statusText)
        return false;
    screen.statusText = std::move(text);
    return true;
}

bool drainVoiceRing(ScreenState& screen, const UiRingRecord* ring, uint32_t capacity, uint32_t writeCount,
                    bool noteMode)
{
    uint32_t read = screen.ringReadPosition;
    if (writeCount == read || ring == nullptr)
        return false;
    // Unsigned subtraction keeps the count right when writeCount wraps past 2^32. A reader further
    // behind than capacity - 64 skips the oldest records.
    if (writeCount - read > capacity - writerMargin)
        read = writeCount - (capacity - writerMargin);

    screen.noteMode = noteMode;
    for (uint32_t i = read; i != writeCount; ++i) {
        const double t = static_cast<double>(i) / 1000.0; // one record per millisecond of audio
        advanceColumns(screen, t);
        screen.now = t;
        // Masking with capacity - 1 indexes the ring only because capacity is a power of two.
        const auto& record = ring[i & (capacity - 1)];
        followNoteEvents(screen, record, t, noteMode);
        writeNewestColumn(screen, record);
    }
    screen.ringReadPosition = writeCount;

    if (followRange(screen)) {
        screen.anythingVisible = true;
        return true;
    }
    // With nothing audible, true is returned once, on the first drain after sound stops, so the
    // plot repaints to clear the old voices; later silent drains return false.
    const bool wasVisible = screen.anythingVisible;
    screen.anythingVisible = false;
    return wasVisible;
}

NoteSet litNotes(const ScreenState& screen, bool noteMode, const std::array<float, 8>& voiceNotes,
                 uint64_t heldLow, uint64_t heldHigh)
{
    NoteSet lit;
    if (noteMode) {
        const auto newest = at(screen.newestColumn);
        for (size_t v = 0; v < ScreenState::voices; ++v)
            if (screen.gateHistory[v][newest] > 0.05f)
                lit.set(static_cast<size_t>(std::clamp(juce::roundToInt(voiceNotes[v]), 0, 127)));
        return lit;
    }
    for (size_t n = 0; n < 64; ++n) {
        lit[n] = (heldLow >> n & 1u) != 0;
        lit[n + 64] = (heldHigh >> n & 1u) != 0;
    }
    return lit;
}

bool stepLights(std::array<float, 128>& lights, const NoteSet& lit)
{
    bool changed = false;
    for (size_t n = 0; n < lights.size(); ++n) {
        const float target = lit[n] ? 1.0f : 0.0f;
        float& light = lights[n];
        if (light == target)
            continue;
        // Lit keys jump straight to 1; unlit ones lose 35 % of the rest a tick (1, 0.65, 0.4225,
        // ...) and snap to 0 below 0.002.
        if (std::abs(target - light) < 0.002f || target > light)
            light = target;
        else
            light += 0.35f * (target - light);
        changed = true;
    }
    return changed;
}

} // namespace zembrik2ui
