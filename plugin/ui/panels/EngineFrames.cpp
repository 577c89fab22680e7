// The wave view's picture making: the lowest voice, the model of the current sound, and the
// capture from the engine's output when there is no model (or a hosted instrument plays).
#include "ui/panels/EngineView.h"

#include "ui/panels/WaveCapture.h"
#include "ui/panels/WaveModel.h"
#include "processor/Zembrik2Processor.h"

#include <algorithm>
#include <cmath>

namespace zembrik2ui {

// The ring that readScope walks must match the processor's voice scope buffer in size, so a
// mismatch stops the build instead of reading past the buffer.
static_assert(zembrik2::Readouts::voiceScopeSize == scopeRingSize);

namespace {

// Voice meter levels at or below this are skipped when looking for the lowest voice.
constexpr float voiceHeard = 0.003f;   // a voice level that counts as sounding
// Starting pitch and cap for a voice's pitch. produceEngineFrame treats any pitch of 999 or more
// as no known voice, so a heard voice whose pitch reaches the cap is still picked but leaves the
// note unknown.
constexpr float noVoicePitch = 1000.0f;
// The newest captured cycle must reach this absolute sample value for the voice to count as
// sounding.
constexpr float soundPeak = 0.0001f;
// A sounding voice whose loudest level is under this still gives a silent picture.
constexpr float frameHeard = 0.004f;

// An unknown parameter id reads as 0, which every caller here treats as off.
float parameter(const zembrik2::Zembrik2Processor& processor, const char* id)
{
    const auto* value = processor.parameters.getRawParameterValue(id);
    return value != nullptr ? value->load() : 0.0f;
}

// index stays -1 until some slot passes voiceHeard. loudest is the maximum over all heard voices,
// not just the lowest one.
struct LowestVoice {
    int index = -1;
    float pitch = noVoicePitch; // MIDI note, capped at 1000
    float loudest = 0.0f;
};

// Scans the eight voice slots and keeps the lowest pitch. Because the comparison is strict, a tie
// keeps the earlier slot. For example, slots at level 0.5 and pitch 60 and at level 0.2 and pitch
// 48 give index of the pitch-48 slot and loudest 0.5. The negated test also skips a NaN level.
LowestVoice lowestVoice(const zembrik2::UiMeters& meters)
{
    LowestVoice v;
    for (int i = 0; i < 8; ++i) {
        const auto slot = static_cast<size_t>(i);
        const float level = meters.voiceLevel[slot].load(std::memory_order_relaxed);
        if (!(level > voiceHeard))
            continue;
        const float pitch = std::min(meters.voicePitch[slot].load(std::memory_order_relaxed), noVoicePitch);
        if (v.index < 0 || pitch < v.pitch) {
            v.index = i;
            v.pitch = pitch;
        }
        v.loudest = std::max(v.loudest, level);
    }
    return v;
}

// Gathers the model's inputs for one slot: shared meters, the voice's own meters, and the current
// sound's settings. voice must be 0..7. Only voice mode 3 adds oscillators, one for each
// "osc1".."osc3" whose "On" parameter reads 0.5 or more, with its table, its "Level" parameter and
// its metered frame position.
ModelInputs modelInputs(zembrik2::Zembrik2Processor& processor, int voice, double sampleRate, double frequency)
{
    const auto& meters = processor.readouts.uiMeters;
    const auto& sound = processor.currentSound();
    const auto slot = static_cast<size_t>(voice);
    ModelInputs in;
    in.type = sound.voiceMode;
    in.sampleRate = sampleRate;
    in.frequency = frequency;
    in.sub = meters.subLevel.load(std::memory_order_relaxed);
    in.shape = meters.shape.load(std::memory_order_relaxed);
    in.vowel = meters.vowel.load(std::memory_order_relaxed);
    in.damping = meters.filterDamping.load(std::memory_order_relaxed);
    in.cutoff = meters.voiceCutoff[slot].load(std::memory_order_relaxed);
    in.index1 = meters.voiceMod1[slot].load(std::memory_order_relaxed);
    in.index2 = meters.voiceMod2[slot].load(std::memory_order_relaxed);
    in.level2 = meters.voiceMod3[slot].load(std::memory_order_relaxed);
    in.ratio1 = sound.fmRatio;
    in.ratio2 = sound.fm2Ratio;
    in.partial2 = sound.harmonic2;
    in.partial3 = sound.harmonic3;
    if (in.type == 3) {
        for (int j = 0; j < 3; ++j) {
            const juce::String osc = "osc" + juce::String(j + 1);
            if (parameter(processor, (osc + "On").toRawUTF8()) < 0.5f)
                continue;
            ModelOscillator o;
            // A copy: it keeps the table alive if a new one is installed meanwhile.
            o.table = processor.oscTables.table(j);
            o.level = parameter(processor, (osc + "Level").toRawUTF8());
            o.position = meters.framePosition[static_cast<size_t>(j)].load(std::memory_order_relaxed);
            in.oscillators.push_back(std::move(o));
        }
    }
    return in;
}

// Example: 256 samples all at ±0.5 give rms 0.5 and about -6.0 dB. Empty or all-zero input gives
// -100, and quieter results are held at -100.
float rmsDecibels(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    const double rms = samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
    return rms > 0.0 ? std::max(static_cast<float>(20.0 * std::log10(rms)), -100.0f) : -100.0f;
}

} // namespace

// A host rate of 1000 or less, such as 0 before playback is prepared, is replaced by 48000.
juce::Rectangle<int> produceEngineFrame(EngineView& view)
{
    auto& processor = view.processor;
    const double rate = processor.getSampleRate();
    const double sampleRate = rate > 1000.0 ? rate : 48000.0;

    const LowestVoice voice = lowestVoice(processor.readouts.uiMeters);
    // MIDI pitch to Hz: note 57 gives 440 × 2^((57−69)/12) = 220. Until any note is known, the
    // frequency falls back to 110 Hz.
    const bool voiceKnown = voice.pitch < 999.0f;
    if (voiceKnown) {
        view.lastNote = juce::roundToInt(voice.pitch);
        view.lastFrequency = static_cast<float>(440.0 * std::pow(2.0, (voice.pitch - 69.0) / 12.0));
    }
    const double frequency = view.lastFrequency > 1.0f ? view.lastFrequency : 110.0;

    const CaptureWindow window = captureWindow(frequency, sampleRate, processor.getBlockSize());
    const int writeIndex = processor.readouts.voiceScopeWrite.load(std::memory_order_acquire);
    readScope(processor.readouts.voiceScope.data(), writeIndex, window.length, view.captureBuffer);

    const auto& capture = view.captureBuffer;
    // The peak is taken only over the newest cycle of the capture. For example, span 1000 and
    // cycleLength 218.2 start the scan at 1000 − 219 + 2 = 783.
    const int lastCycleStart = std::max(window.span - static_cast<int>(std::ceil(window.cycleLength)) + 2, 0);
    float peak = 0.0f;
    for (size_t k = static_cast<size_t>(lastCycleStart); k < capture.size(); ++k)
        peak = std::max(peak, std::abs(capture[k]));
    const bool sounding = voiceKnown && peak >= soundPeak;
    view.levelDb = rmsDecibels(capture);

    EngineFrame frame;
    // The level needs a known voice, a peak in the capture, and a loudest voice of at least 0.004.
    // It is capped at 1.
    frame.level = sounding && voice.loudest >= frameHeard ? std::min(voice.loudest, 1.0f) : 0.0f;
    // A silent picture keeps its zeroed wave and raw, and clears the half-cycle choice so the next
    // capture cut chooses afresh.
    if (frame.level == 0.0f) {
        view.halfCycleChoice = -1;
        return view.appendFrame(std::move(frame));
    }

    // The previous picture is passed to cutCycle only if it had sound and a full 256-point raw
    // cycle.
    const EngineFrame* newest = view.frames.empty() ? nullptr : &view.frames.back();
    const bool previousSound = newest != nullptr && newest->level > 0.0f
                            && static_cast<int>(newest->raw.size()) == framePoints;

    std::vector<float>& cycle = frame.raw;
    bool made = false;
    // A "source" parameter above 0.5 skips the model, so a hosted instrument is always cut from
    // the capture.
    const bool hosted = parameter(processor, "source") > 0.5f;
    if (voice.index >= 0 && !hosted) {
        std::vector<float> scratch;
        // modelCycle returns how many cycles it drew. Zero falls back to cutting from the capture
        // below.
        const int cycles = modelCycle(modelInputs(processor, voice.index, sampleRate, frequency), cycle, scratch);
        if (cycles > 0) {
            view.cyclesShown = cycles;
            view.halfCycleChoice = -1;
            made = true;
        }
    }
    if (!made) {
        cutCycle(window, capture, {view.prefixSums, view.cycleSum, view.halfCycleChoice},
                 previousSound ? &newest->raw : nullptr, cycle);
        view.cyclesShown = 1;
    }

    // The drawn wave is raw × 0.9 × level. For example, a raw sample of 1 at level 0.5 is drawn at
    // 0.45.
    for (int j = 0; j < framePoints; ++j)
        frame.wave[static_cast<size_t>(j)] = cycle[static_cast<size_t>(j)] * 0.9f * frame.level;
    return view.appendFrame(std::move(frame));
}

} // namespace zembrik2ui
