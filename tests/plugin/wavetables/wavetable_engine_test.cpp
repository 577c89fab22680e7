// A factory sound's table reaches the engine: what the instrument plays after loading the
// sound has the harmonics of the table the sound chose.
#include "support/spectrum_probe.h"

#include "processor/sounds/FactorySoundApply.h"
#include "processor/Zembrik2Processor.h"
#include "wavetables/Wavetable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using zembrik2::Zembrik2Processor;

constexpr double rate = 48000.0;
constexpr int blockSize = 480;
constexpr int hollowLeadSound = 22;

void setPlain(Zembrik2Processor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter(id);
    ASSERT_NE(parameter, nullptr) << id;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// Renders seconds of audio with note held from the start and returns the left channel of
// the last half.
std::vector<float> renderHeldNote(Zembrik2Processor& p, int note, double seconds)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
    const int blocks = static_cast<int>(seconds * rate) / blockSize;
    std::vector<float> left;
    for (int b = 0; b < blocks; ++b) {
        p.processBlock(buffer, midi);
        midi.clear();
        if (b >= blocks / 2)
            left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
    }
    return left;
}

// The harmonics 2..10 of the held note, relative to its fundamental, against those of the
// table's first frame: a harmonic the table lacks stays absent, the others match closely.
void expectTableHarmonics(const std::vector<float>& out, double fundamental, const zembrik2::wt::Wavetable& table)
{
    const std::vector<float>& spectrum = table.spectra[0];
    const auto tableLevel = [&](size_t h) { return std::hypot(spectrum[2 * h], spectrum[2 * h + 1]); };
    const double played1 = zembrik::test::amplitudeAt(out, fundamental, rate);
    ASSERT_GT(played1, 1e-3) << table.name;
    for (size_t h = 2; h <= 10; ++h) {
        const double expected = tableLevel(h) / tableLevel(1);
        const double played = zembrik::test::amplitudeAt(out, fundamental * static_cast<double>(h), rate) / played1;
        if (expected < 1e-4)
            EXPECT_LT(played, 1e-3) << table.name << " harmonic " << h;
        else
            EXPECT_NEAR(played, expected, 0.03 * expected) << table.name << " harmonic " << h;
    }
}

TEST(WavetableThroughTheEngine, ALoadedSoundPlaysTheHarmonicsOfItsTable)
{
    // The sound's own table, then one the player picks for the same oscillator.
    for (const juce::String& picked : {juce::String(), juce::String("factory:SAW")}) {
        Zembrik2Processor p;
        p.setRateAndBufferSizeDetails(rate, blockSize);
        p.prepareToPlay(rate, blockSize);
        zembrik2::loadFactorySound(p, hollowLeadSound);
        ASSERT_EQ(p.currentSound().voiceMode, 3);  // the wavetable oscillators alone
        if (picked.isNotEmpty()) {
            ASSERT_TRUE(p.setOscWave(0, picked));
        }

        // One plain voice on the table's first frame, so that its harmonics stand still.
        zembrik2::setOscParam(p.parameters, 0, "Unison", 1.0f);
        zembrik2::setOscParam(p.parameters, 0, "Frame", 0.0f);
        zembrik2::setOscParam(p.parameters, 0, "Motion", 0.0f);
        setPlain(p, "vibrato", 0.0f);
        // The effects colour the spectrum on their own (the reverb's low cut, for one).
        for (const char* effect : {"chorus", "delayMix", "space"})
            setPlain(p, effect, 0.0f);

        const std::shared_ptr<zembrik2::wt::Wavetable> table = p.oscTables.table(0);
        EXPECT_EQ(table->name, picked.isEmpty() ? "HOLLOW" : "SAW");
        expectTableHarmonics(renderHeldNote(p, 45, 1.0), 110.0, *table);
    }
}

} // namespace
