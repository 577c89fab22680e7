// The instrument's 105 parameters, in the order the host sees them. Stored states, presets,
// factory content and host automation all refer to these ids, so ids, kinds, ranges and
// order never change.
#include "processor/FactorySounds.h"
#include "processor/ParameterText.h"
#include "processor/Zembrik2Processor.h"

namespace zembrik2 {

namespace {

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// All ids carry the same version, 1.
constexpr int parameterVersion = 1;

juce::ParameterID idOf(const juce::String& id) { return {id, parameterVersion}; }

// A skew of 1 is linear. Below 1, more of the travel goes to the low end, for example for osc
// Speed at 0.4.
juce::NormalisableRange<float> skewed(float start, float end, float skew)
{
    return {start, end, 0.0f, skew};
}

// A range whose travel has `centre` at its middle.
juce::NormalisableRange<float> centred(float start, float end, float centre)
{
    juce::NormalisableRange<float> range(start, end);
    // For example, glide's range of 0 to 10 puts 1.2 at the middle of the control's travel,
    // leaving most of the travel for short values.
    range.setSkewForCentre(centre);
    return range;
}

// Hosts show the value through `text`. The remaining kinds use JUCE's default text.
void addFloat(Layout& layout, const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range,
              float defaultValue, ParameterText text)
{
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        idOf(id), name, range, defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction(std::move(text))));
}

void addInt(Layout& layout, const juce::String& id, const juce::String& name, int lo, int hi, int defaultValue)
{
    layout.add(std::make_unique<juce::AudioParameterInt>(idOf(id), name, lo, hi, defaultValue));
}

void addBool(Layout& layout, const juce::String& id, const juce::String& name, bool defaultValue)
{
    layout.add(std::make_unique<juce::AudioParameterBool>(idOf(id), name, defaultValue));
}

void addChoice(Layout& layout, const juce::String& id, const juce::String& name, const juce::StringArray& choices,
               int defaultIndex)
{
    layout.add(std::make_unique<juce::AudioParameterChoice>(idOf(id), name, choices, defaultIndex));
}

// The "sound" choice's items are the factory sounds' names in build order, so a stored index picks
// a sound by its position in that list.
juce::StringArray soundNames()
{
    juce::StringArray names;
    for (const FactorySound& sound : buildFactorySounds())
        names.add(juce::String(juce::CharPointer_UTF8(sound.name)));
    return names;
}

void addInstrumentParameters(Layout& l)
{
    // The choice index 0..11 is what readKey reads and clamps back into 0..11.
    addChoice(l, "key", "Key", {"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"}, 0);
    addBool(l, "minor", "Minor", false);
    // readOctave clamps this to the same -2..2.
    addInt(l, "octave", "Octave", -2, 2, 0);
    addFloat(l, "glide", "Glide", centred(0.0f, 10.0f, 1.2f), 0.0f, timeText);
    addFloat(l, "zembrik", "Move Time", centred(0.0f, 8.0f, 2.5f), 2.5f, timeText);
    addFloat(l, "wash", "Wash", skewed(0.0f, 100.0f, 1.0f), 0.0f, centsText);
    addFloat(l, "detune", "Detune", skewed(0.0f, 80.0f, 1.0f), 24.0f, centsText);
    addFloat(l, "space", "Space", skewed(0.0f, 1.0f, 1.0f), 0.0f, percentText);
    // The default of 20000 sits at the top of the range, so the filter starts fully open.
    addFloat(l, "tone", "Low-Pass", centred(60.0f, 20000.0f, 1500.0f), 20000.0f, frequencyText);
    addFloat(l, "width", "Width", skewed(0.0f, 2.0f, 1.0f), 1.0f, percentText);
    addFloat(l, "release", "Release", centred(0.05f, 6.0f, 1.0f), 1.0f, timeText);
    addChoice(l, "move", "Move", {"Normal", "Eclipse", "Sky", "Riser", "Fold"}, 0);
    addBool(l, "oneFinger", "One Finger", false);
    addBool(l, "arpOn", "Arp", false);
    addChoice(l, "arpPattern", "Arp Order", {"Up", "Down", "Up-Down", "Converge", "Random"}, 0);
    // Default index 3 is "1/16".
    addChoice(l, "arpRate", "Arp Rate", {"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/32T", "1/64", "1/64T", "1/128"},
              3);
    addBool(l, "arpSync", "Arp Sync", true);
    addFloat(l, "arpSpeed", "Arp Speed", centred(0.9f, 50.0f, 5.0f), 8.0f, stepsPerSecondText);
    addFloat(l, "arpGate", "Arp Gate", skewed(0.1f, 1.0f, 1.0f), 0.6f, percentText);
    addFloat(l, "sub", "Sub", skewed(0.0f, 1.0f, 1.0f), 0.0f, percentText);
    addFloat(l, "attack", "Attack", centred(0.001f, 5.0f, 0.4f), 0.001f, timeText);
    addFloat(l, "vibrato", "Vibrato", skewed(0.0f, 1.0f, 1.0f), 0.0f, fixedText(" st", 2));
    addFloat(l, "vibRate", "Vibrato Rate", centred(0.5f, 12.0f, 5.5f), 5.5f, fixedText(" Hz", 1));
    addFloat(l, "chorus", "Chorus", skewed(0.0f, 1.0f, 1.0f), 0.0f, percentText);
    addFloat(l, "chorusDepth", "Chorus Depth", skewed(0.0f, 1.0f, 1.0f), 0.5f, percentText);
    addFloat(l, "chorusRate", "Chorus Rate", centred(0.05f, 5.0f, 0.6f), 0.5f, fixedText(" Hz", 2));
    addFloat(l, "delayMix", "Delay", skewed(0.0f, 1.0f, 1.0f), 0.0f, percentText);
    // Default index 5 is "1/8D".
    addChoice(l, "delayTime", "Delay Time",
              {"1/32", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D", "1/2"}, 5);
    addFloat(l, "delayFeedback", "Feedback", skewed(0.0f, 0.9f, 1.0f), 0.35f, percentText);
    addFloat(l, "delayPingPong", "Ping-Pong", skewed(0.0f, 1.0f, 1.0f), 1.0f, percentText);
    addFloat(l, "delayTone", "Delay Tone", centred(500.0f, 18000.0f, 4000.0f), 5000.0f, frequencyText);
    addFloat(l, "spaceSize", "Size", skewed(0.0f, 1.0f, 1.0f), 0.5f, percentText);
    addFloat(l, "preDelay", "Pre-Delay", skewed(0.0f, 0.25f, 1.0f), 0.02f, millisecondsText);
    addChoice(l, "sound", "Sound", soundNames(), 0);
    addFloat(l, "glideCurve", "Glide Curve", skewed(0.0f, 1.0f, 1.0f), 0.5f, glideCurveText);
    addFloat(l, "glideCascade", "Glide Cascade", skewed(0.0f, 1.0f, 1.0f), 0.0f, percentText);
    // Only index 1, "Plugin", reads as on through readSwitch; processBlock then sets
    // engineIsSource to 0.
    addChoice(l, "source", "Source", {"Zembrik", "Plugin"}, 0);
}

// For n = 2 the ids start "osc2" and the names "OSC 2 ", for example "osc2Level" and "OSC 2
// Level".
void addOscillatorParameters(Layout& l, int n)
{
    const juce::String id = "osc" + juce::String(n);
    const juce::String name = "OSC " + juce::String(n) + " ";
    addBool(l, id + "On", name + "On", false);
    addFloat(l, id + "Motion", name + "Motion", skewed(0.0f, 1.0f, 1.0f), 0.0f, percentText);
    addFloat(l, id + "Speed", name + "Speed", skewed(0.02f, 8.0f, 0.4f), 0.4f, fixedText(" Hz", 2));
    addFloat(l, id + "Frame", name + "Frame", skewed(0.0f, 1.0f, 1.0f), 0.0f, percentText);
    addFloat(l, id + "Level", name + "Level", skewed(0.0f, 1.0f, 1.0f), 0.8f, percentText);
    addFloat(l, id + "Pan", name + "Pan", skewed(-1.0f, 1.0f, 1.0f), 0.0f, panText);
    // Pitch is in whole steps from -48 to 48, an integer, so automation moves in steps.
    addInt(l, id + "Semi", name + "Pitch", -48, 48, 0);
    addFloat(l, id + "Fine", name + "Fine", skewed(-100.0f, 100.0f, 1.0f), 0.0f, centsText);
    // At least one voice, up to 16.
    addInt(l, id + "Unison", name + "Unison", 1, 16, 1);
    addFloat(l, id + "Detune", name + "Detune", skewed(0.0f, 1.0f, 1.0f), 0.2f, percentText);
    addFloat(l, id + "Blend", name + "Blend", skewed(0.0f, 1.0f, 1.0f), 0.7f, percentText);
    addFloat(l, id + "Stereo", name + "Stereo", skewed(0.0f, 1.0f, 1.0f), 0.5f, percentText);
    addFloat(l, id + "Phase", name + "Phase", skewed(0.0f, 1.0f, 1.0f), 0.0f, degreesText);
    addFloat(l, id + "Random", name + "Random Phase", skewed(0.0f, 1.0f, 1.0f), 1.0f, percentText);
    addChoice(l, id + "Warp", name + "Warp", {"Off", "Bend", "Sync", "Formant", "Pulse Width", "Squeeze", "Quantize"}, 0);
    addFloat(l, id + "WarpAmt", name + "Warp Amount", skewed(0.0f, 1.0f, 1.0f), 0.0f, percentText);
    addChoice(l, id + "Morph", name + "Morph",
              {"Off", "Low Pass", "High Pass", "Form Scale", "Stretch", "Smear", "Random Amps", "Disperse"}, 0);
    addFloat(l, id + "MorphAmt", name + "Morph Amount", skewed(0.0f, 1.0f, 1.0f), 0.0f, percentText);
    addChoice(l, id + "Route", name + "Route", {"Filter", "Direct"}, 0);
}

void addClosingParameters(Layout& l)
{
    // The same six items serve both "nvNote" and "nlNote". Their defaults are index 5, "TOP", and
    // index 3, "3RD".
    const juce::StringArray noteChoices{"ALL", "LOW", "2ND", "3RD", "4TH", "TOP"};
    // The bottom, -60, sits below silenceDecibels in ProcessBlock.cpp, so the end of the travel
    // mutes instead of giving a gain of 0.001. A skew of 2.2 gives most of the travel to the loud
    // end.
    addFloat(l, "output", "Output", skewed(-60.0f, 0.0f, 2.2f), 0.0f, decibelText);
    addChoice(l, "nvNote", "Note Vibrato Note", noteChoices, 5);
    addFloat(l, "nvDepth", "Note Vibrato Depth", skewed(0.0f, 100.0f, 0.6f), 0.0f, depthCentsText);
    addFloat(l, "nvRate", "Note Vibrato Rate", skewed(0.5f, 12.0f, 0.6f), 5.5f, fixedText(" Hz", 1));
    addFloat(l, "nvStart", "Note Vibrato Start", skewed(0.0f, 6.0f, 0.6f), 0.5f, fixedText(" s", 1));
    addFloat(l, "nvEnd", "Note Vibrato End", skewed(0.1f, 8.0f, 0.6f), 8.0f, endTimeText);
    addChoice(l, "nlNote", "Note Volume Note", noteChoices, 3);
    addFloat(l, "nlDepth", "Note Volume Depth", skewed(0.0f, 1.0f, 1.0f), 0.0f, depthPercentText);
    // Default index 4 is "1/16".
    addChoice(l, "nlRate", "Note Volume Rate", {"1/2", "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"}, 4);
    addFloat(l, "nlStart", "Note Volume Start", skewed(0.0f, 6.0f, 0.6f), 0.0f, fixedText(" s", 1));
    addFloat(l, "nlEnd", "Note Volume End", skewed(0.1f, 8.0f, 0.6f), 8.0f, endTimeText);
}

} // namespace

// The three groups are added in a fixed order: instrument (37), then OSC 1 to 3 (19 each), then
// closing (11), for 105 in all.
juce::AudioProcessorValueTreeState::ParameterLayout Zembrik2Processor::layout()
{
    Layout layout;
    addInstrumentParameters(layout);
    for (int n = 1; n <= 3; ++n)
        addOscillatorParameters(layout, n);
    addClosingParameters(layout);
    return layout;
}

} // namespace zembrik2
