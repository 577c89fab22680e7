// The pitch-bend probe: plays short test notes through a hosted instrument, with and without
// bend, and compares their log-frequency spectra by cross-correlation. A bend that moves the
// spectrum up by `lag` bins of 10 cents means a bend range of 2 * lag / 10 semitones, since
// the bent test asks for half the range.
#include "processor/rack/PitchProbe.h"
#include "processor/rack/PluginLoading.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace zembrik2 {

namespace {

constexpr int fftOrder = 15;
constexpr int fftSize = 1 << fftOrder; // 32768 samples
constexpr int windowLead = 8192;       // the window starts this long before the notes' end
constexpr double releaseSeconds = 1.2;
constexpr double firstSeconds = 0.6;
constexpr double retrySeconds = 2.0;
constexpr double lowestHz = 30.0;
constexpr double highestFraction = 0.45; // of the sample rate
constexpr double centsPerBin = 10.0;
constexpr double floorDb = 60.0;
constexpr int firstLag = 5;   // half a semitone
constexpr int lastLag = 960;  // 96 semitones
constexpr int twoNoteOffset = 10; // note 59 sits one semitone (10 bins) below note 60
// Per-note needs the bent note 59 to land at least half a semitone away from the unbent
// note 60: at a range of 2 it lands on it, and the two-note test cannot tell per-channel from
// global bend.
constexpr int perNoteMarginBins = 5;
constexpr int bentValue = 12288; // half the range upwards

const std::vector<ProbeNote> centreTest{{2, 60, bendCentre}};
const std::vector<ProbeNote> centreTestChannel1{{1, 60, bendCentre}};
const std::vector<ProbeNote> twoNoteTest{{2, 59, bentValue}, {3, 60, bendCentre}};

double sumOfSquares(const std::vector<float>& v)
{
    double sum = 0.0;
    for (const float x : v)
        sum += static_cast<double>(x) * x;
    return sum;
}

// Correlation of `shifted`, moved down by `lag` bins, with `reference`, normalised over the
// whole vectors.
double correlation(const std::vector<float>& shifted, const std::vector<float>& reference, int lag,
                   double norm)
{
    const int n = static_cast<int>(reference.size());
    double sum = 0.0;
    for (int j = 0; j + lag < n; ++j)
        sum += static_cast<double>(shifted[static_cast<size_t>(j + lag)]) * reference[static_cast<size_t>(j)];
    return sum / norm;
}

double normFor(const std::vector<float>& a, const std::vector<float>& b)
{
    return std::sqrt(sumOfSquares(a) * sumOfSquares(b) + 1.0e-30);
}

struct ProbeResult {
    bool bends = false;
    bool perNote = true;
    float range = 48.0f;
    int glide = glideNotProbed;
    juce::String message;
};

ProbeResult judge(const std::vector<float>& a, const std::vector<float>& b,
                  const std::vector<float>& c, bool channel2Answered)
{
    ProbeResult result;
    const int n = static_cast<int>(a.size());
    double best = 0.0;
    int lag = firstLag;
    double m = 0.0;
    if (b.size() == a.size()) {
        const double norm = normFor(a, b);
        for (int k = firstLag; k <= lastLag; ++k) {
            const double r = correlation(b, a, k, norm);
            if (r > best) {
                best = r;
                lag = k;
            }
        }
        m = correlation(b, a, 0, norm);
    }
    if (best < 0.3 || m > 0.9 * best) {
        result.glide = glideNoBend;
        result.message = "this plugin does not follow pitch bend";
        return result;
    }

    const int range = static_cast<int>(std::round(2.0 * lag / centsPerBin));
    double straight = 0.0;
    double bent = 0.0;
    if (static_cast<int>(c.size()) == n) {
        const double norm = normFor(c, a);
        straight = correlation(c, a, 0, norm);
        bent = correlation(c, a, std::max(twoNoteOffset, lag) - twoNoteOffset, norm);
    }
    result.bends = true;
    result.perNote = bent > 0.3 * best && channel2Answered && straight > 0.3
                     && lag - twoNoteOffset >= perNoteMarginBins;
    result.range = static_cast<float>(range);
    result.glide = range < 12 ? glideSmallRange : glideFullRange;

    result.message = juce::String(result.perNote ? "PER NOTE" : "MULTI") + "   BEND " + juce::String(range);
    if (range < 12)
        result.message << "  (set the plugin's pitch bend to 48 for the full glides)";
    if (std::getenv("ZEMBRIK_DEBUG") != nullptr)
        result.message << "  [straight " << juce::String(straight) << " bent " << juce::String(bent)
                       << " best " << juce::String(best) << " lag " << juce::String(lag) << "]";
    return result;
}

} // namespace

void renderProbeSpectrum(InstrumentSlot& slot, std::vector<float>& result,
                         juce::AudioPluginInstance& instance, const std::vector<ProbeNote>& notes)
{
    result.clear();
    const double rate = slot.sampleRate;
    const int block = slot.blockSize;
    const int notesEnd = static_cast<int>(slot.probeSeconds * rate);
    const int total = notesEnd + fftSize;
    std::vector<float> capture(static_cast<size_t>(total), 0.0f);
    const int channels = channelsFor(instance);
    juce::AudioBuffer<float> buffer(channels, block);
    juce::MidiBuffer midi;

    // The notes, captured; the last block may be partial so that a long block still plays.
    for (int position = 0; position < total; position += block) {
        const int count = std::min(block, total - position);
        buffer.clear();
        midi.clear();
        if (position == 0) {
            sendPerNoteSetup(midi, 0);
            for (const auto& note : notes) {
                midi.addEvent(juce::MidiMessage::pitchWheel(note.channel, note.bend), 1);
                midi.addEvent(juce::MidiMessage::noteOn(note.channel, note.note, static_cast<juce::uint8>(hostedVelocity)), 2);
            }
        }
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), channels, count);
        instance.processBlock(view, midi);
        std::copy_n(view.getReadPointer(0), count, capture.begin() + position);
    }

    // The release, not captured; at least one block so that the note-offs always arrive.
    const int releaseBlocks = std::max(1, static_cast<int>(rate * releaseSeconds / block));
    for (int i = 0; i < releaseBlocks; ++i) {
        buffer.clear();
        midi.clear();
        if (i == 0)
            for (const auto& note : notes) {
                midi.addEvent(juce::MidiMessage::noteOff(note.channel, note.note), 0);
                midi.addEvent(juce::MidiMessage::pitchWheel(note.channel, bendCentre), 1);
                midi.addEvent(juce::MidiMessage::controllerEvent(note.channel, 123, 0), 2);
            }
        instance.processBlock(buffer, midi);
    }
    instance.reset();

    // A low sample rate puts the notes' end less than the lead into the capture.
    const int windowStart = std::max(0, notesEnd - windowLead);
    std::vector<float> fftData(2 * fftSize, 0.0f);
    double meanSquare = 0.0;
    for (int i = 0; i < fftSize; ++i) {
        const float x = capture[static_cast<size_t>(windowStart + i)];
        meanSquare += static_cast<double>(x) * x;
    }
    meanSquare /= fftSize;
    if (meanSquare < 1.0e-8)
        return;

    for (int i = 0; i < fftSize; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * i / fftSize);
        fftData[static_cast<size_t>(i)] = static_cast<float>(capture[static_cast<size_t>(windowStart + i)] * hann);
    }
    juce::dsp::FFT fft(fftOrder);
    fft.performRealOnlyForwardTransform(fftData.data());

    constexpr int lastBin = fftSize / 2 + 1;
    std::vector<double> magnitude(lastBin + 1);
    for (int k = 0; k <= lastBin; ++k)
        magnitude[static_cast<size_t>(k)] = std::hypot(fftData[static_cast<size_t>(2 * k)],
                                                       fftData[static_cast<size_t>(2 * k + 1)]);
    const double peak = std::max(1.0e-20, *std::max_element(magnitude.begin() + 1, magnitude.end()));

    const double highest = highestFraction * rate;
    for (int cents = 0;; cents += static_cast<int>(centsPerBin)) {
        const double hz = lowestHz * std::pow(2.0, cents / 1200.0);
        if (hz > highest)
            break;
        const double position = hz * fftSize / rate;
        const auto below = static_cast<size_t>(position);
        const double fraction = position - static_cast<double>(below);
        const double interpolated = magnitude[below] + fraction * (magnitude[below + 1] - magnitude[below]);
        const double ratio = interpolated / peak;
        const double level = ratio > 0.0 ? std::max(-200.0, 20.0 * std::log10(ratio)) + floorDb : -140.0;
        result.push_back(static_cast<float>(std::max(0.0, level)));
    }
}

void probePitchBend(InstrumentSlot& slot, juce::String& message)
{
    message = {};
    if (!slot.hasInstances())
        return;
    ProbeResult result;
    {
        // Out of the slot for the measurement: the audio thread leaves the layer silent
        // instead of racing the probe.
        PluginInstances list = slot.takeInstances();
        auto& plugin = *list.front();
        const auto& parameters = plugin.getParameters();
        findPitchBendRange(parameters.begin(), parameters.size());

        std::vector<float> a, b, c;
        bool channel2Answered = true;
        slot.probeSeconds = firstSeconds;
        renderProbeSpectrum(slot, a, plugin, centreTest);
        if (a.empty()) {
            slot.probeSeconds = retrySeconds;
            renderProbeSpectrum(slot, a, plugin, centreTest);
        }
        if (a.empty()) {
            renderProbeSpectrum(slot, a, plugin, centreTestChannel1);
            channel2Answered = false;
        }
        if (!a.empty()) {
            const int channel = channel2Answered ? 2 : 1;
            renderProbeSpectrum(slot, b, plugin, {{channel, 60, bentValue}});
            if (channel2Answered)
                renderProbeSpectrum(slot, c, plugin, twoNoteTest);
        }

        plugin.reset();

        if (a.empty()) {
            result.glide = plugin.acceptsMidi() ? glideSilent : glideSilentNoMidi;
            result.message = "pick a sound in the plugin: glides start when you close its window";
        } else {
            result = judge(a, b, c, channel2Answered);
        }
        // Decided before the plug-in is back, so that no block sends the set-up to a plug-in
        // judged non-bending.
        {
            std::scoped_lock hold(slot.lock);
            slot.bends = result.bends;
            slot.glide = result.glide;
        }
        slot.putInstancesBack(std::move(list));
    }

    if (result.bends)
        slot.setBendMode(result.perNote, result.range);
    else
        slot.setNonBending();
    message = result.message;
}

} // namespace zembrik2
