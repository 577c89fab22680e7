/*
 * Resolves each audio-thread parameter once into a pointer to the tree's atomic value plus its
 * default in the parameter's own units. Per-block reads then need no id lookup. cacheParameters
 * fills the global fields first, then the three oscillator groups. get passes the stored pointer
 * and fallback to readValue.
 */
#include "processor/CachedParameters.h"

#include "processor/ParameterValues.h"

namespace zembrik2 {

float CachedValue::get() const { return readValue(value, fallback); }

// The clamp happens in float and the cast then truncates. For example, 3.7 with lo 0 and hi 7
// gives 3, and 10.9 with lo -1 and hi 10 gives 10.
int CachedValue::getInt(int lo, int hi) const
{
    return static_cast<int>(std::clamp(get(), static_cast<float>(lo), static_cast<float>(hi)));
}

namespace {

CachedValue look(const juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
{
    auto* parameter = parameters.getParameter(id);
    jassert(parameter != nullptr);
    // A missing id asserts in debug builds. Otherwise it yields a CachedValue with a null pointer
    // and a fallback of 0, and what it then reads depends on readValue.
    if (parameter == nullptr)
        return {};
    // getDefaultValue is normalised to 0..1, while the raw value is in the parameter's own range.
    // The conversion makes the fallback comparable; for example, a range of -24..24 with a
    // normalised default of 0.5 gives 0.
    const float fallback = parameter->convertFrom0to1(parameter->getDefaultValue());
    // The pointer refers into the tree's parameter, so the result must not outlive the tree.
    return {parameters.getRawParameterValue(id), fallback};
}

} // namespace

CachedParameters cacheParameters(const juce::AudioProcessorValueTreeState& t)
{
    CachedParameters c;
    c.glide = look(t, "glide");
    c.detune = look(t, "detune");
    c.zembrik = look(t, "zembrik");
    c.space = look(t, "space");
    c.tone = look(t, "tone");
    c.width = look(t, "width");
    c.move = look(t, "move");
    c.oneFinger = look(t, "oneFinger");
    c.release = look(t, "release");
    c.wash = look(t, "wash");
    c.output = look(t, "output");
    c.glideCurve = look(t, "glideCurve");
    c.glideCascade = look(t, "glideCascade");
    c.sub = look(t, "sub");
    c.attack = look(t, "attack");
    c.vibrato = look(t, "vibrato");
    c.vibRate = look(t, "vibRate");
    c.sound = look(t, "sound");
    c.arpOn = look(t, "arpOn");
    c.arpPattern = look(t, "arpPattern");
    c.arpGate = look(t, "arpGate");
    c.arpSync = look(t, "arpSync");
    c.arpRate = look(t, "arpRate");
    c.arpSpeed = look(t, "arpSpeed");
    c.chorus = look(t, "chorus");
    c.chorusDepth = look(t, "chorusDepth");
    c.chorusRate = look(t, "chorusRate");
    c.delayTime = look(t, "delayTime");
    c.delayMix = look(t, "delayMix");
    c.delayFeedback = look(t, "delayFeedback");
    c.delayPingPong = look(t, "delayPingPong");
    c.delayTone = look(t, "delayTone");
    c.spaceSize = look(t, "spaceSize");
    c.preDelay = look(t, "preDelay");
    c.nvNote = look(t, "nvNote");
    c.nvDepth = look(t, "nvDepth");
    c.nvRate = look(t, "nvRate");
    c.nvStart = look(t, "nvStart");
    c.nvEnd = look(t, "nvEnd");
    c.nlNote = look(t, "nlNote");
    c.nlDepth = look(t, "nlDepth");
    c.nlRate = look(t, "nlRate");
    c.nlStart = look(t, "nlStart");
    c.nlEnd = look(t, "nlEnd");
    for (int n = 0; n < 3; ++n) {
        // For n = 0 this yields ids such as "osc1On" and "osc1Morph".
        const juce::String id = "osc" + juce::String(n + 1);
        CachedOscillator& o = c.osc[static_cast<size_t>(n)];
        o.on = look(t, id + "On");
        o.frame = look(t, id + "Frame");
        o.level = look(t, id + "Level");
        o.pan = look(t, id + "Pan");
        o.semi = look(t, id + "Semi");
        o.fine = look(t, id + "Fine");
        o.unison = look(t, id + "Unison");
        o.detune = look(t, id + "Detune");
        o.blend = look(t, id + "Blend");
        o.stereo = look(t, id + "Stereo");
        o.phase = look(t, id + "Phase");
        o.random = look(t, id + "Random");
        o.warp = look(t, id + "Warp");
        o.warpAmt = look(t, id + "WarpAmt");
        o.morph = look(t, id + "Morph");
        o.morphAmt = look(t, id + "MorphAmt");
        o.route = look(t, id + "Route");
        o.motion = look(t, id + "Motion");
        o.speed = look(t, id + "Speed");
    }
    return c;
}

} // namespace zembrik2
