#include "engine/voice/glide.h"

#include "common/clamps.h"
#include "common/smootherstep.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

namespace {

// Slow start, steep end; exactly 0 at u = 0 and 1 at u = 1.
float exponentialCurve(float u)
{
    return (std::exp2(5.0f * u) - 1.0f) / 31.0f;
}

// Blend between ease-out cubic (shape 0), smootherstep (0.5) and ease-in cubic (1).
float shapedCurve(float u, float shape)
{
    const float smooth = smootherstep(u);
    if (shape < 0.5f) {
        const float rest = 1.0f - u;
        const float easeOut = 1.0f - rest * rest * rest;
        return easeOut + 2.0f * shape * (smooth - easeOut);
    }
    if (shape > 0.5f)
        return smooth + 2.0f * (shape - 0.5f) * (u * u * u - smooth);
    return smooth;
}

float lastSegment(const GlideRecord& glide, float from, float u)
{
    const float v = glide.exponential ? exponentialCurve(u) : shapedCurve(u, glide.shape);
    return from + (glide.targetPitch - from) * v;
}

} // namespace

GlideRecord jumpGlide(float pitch)
{
    GlideRecord glide;
    glide.startPitch = pitch;
    glide.midPitch = pitch;
    glide.targetPitch = pitch;
    return glide;
}

GlideRecord plainGlide(float fromPitch, float toPitch, double durationSeconds, float shape)
{
    GlideRecord glide;
    glide.startPitch = fromPitch;
    glide.midPitch = 0.0f;
    glide.targetPitch = toPitch;
    glide.duration = durationSeconds;
    glide.shape = shape;
    return glide;
}

// Progress is clamped with NaN counting as 0, so that a broken clock or delay cannot spread
// NaN into the voice.
float glideValue(const GlideRecord& glide)
{
    // No duration (or a NaN one): the pitch is the target at once.
    if (!(glide.duration > 0.0))
        return glide.targetPitch;
    if (glide.clock < glide.startDelay)
        return glide.startPitch;

    const float d = static_cast<float>(clamp01((glide.clock - glide.startDelay) / glide.duration));
    const float a = glide.attackPart;
    const float h = glide.holdPart;

    if (a <= 0.0f)
        return lastSegment(glide, glide.startPitch, d);

    // The attack segment always uses the smootherstep, whatever the shape setting.
    if (d < a)
        return glide.startPitch + (glide.midPitch - glide.startPitch) * smootherstep(clamp01(d / a));
    if (d < a + h)
        return glide.midPitch;
    return lastSegment(glide, glide.midPitch, clamp01((d - a - h) / (1.0f - a - h)));
}

double glideProgress(const GlideRecord& glide)
{
    if (!(glide.duration > 0.0))
        return 1.0;
    return clamp01((glide.clock - glide.startDelay) / glide.duration);
}

bool advanceGlide(GlideRecord& glide, double dtSeconds)
{
    if (glide.startDelay + glide.duration > glide.clock)
        glide.clock += dtSeconds;
    return glideProgress(glide) >= 1.0;
}

void setupGlide(GlideRecord& glide, const GlideSetup& setup, float targetPitch, int32_t index)
{
    const float current = glideValue(glide);
    const double base = setup.baseDuration;
    const int32_t n = setup.newNoteCount;
    const float x = targetPitch;
    const float limit = setup.excursionLimit;
    // Keeps an intermediate pitch within reach of a hosted instrument's pitch-bend range.
    const auto limited = [&](float pitch) {
        return limit > 0.0f ? std::clamp(pitch, x - limit, x + limit) : pitch;
    };

    GlideRecord record;
    record.startPitch = current;
    record.targetPitch = x;
    record.shape = setup.shape;

    if (setup.wholeChordMove) {
        // Through the mode's hub pitch; any mode but Sky, Riser and Fold moves as Eclipse.
        const int32_t mode =
            setup.moveMode == kMoveSky || setup.moveMode == kMoveRiser || setup.moveMode == kMoveFold ? setup.moveMode
                                                                                                      : kMoveEclipse;
        const MoveShape& shape = kMoveShapes[mode];
        switch (mode) {
        case kMoveSky: record.midPitch = limited(setup.topHub); break;
        case kMoveRiser: record.midPitch = limited(std::max(x - kRiserDropSemitones, 0.0f)); break;
        case kMoveFold: record.midPitch = limited(setup.median); break;
        default: record.midPitch = limited(setup.centre); break;
        }
        record.attackPart = shape.attackPart;
        record.holdPart = shape.holdPart;
        record.exponential = shape.exponential;
        record.duration = moveDuration(mode, base, n, index, x, setup.median);
        glide = record;
        return;
    }

    // New notes of an ordinary change start one after another in ascending order.
    record.duration = base;
    record.startDelay = n < 2 ? 0.0 : setup.cascade * base * index / (n - 1);
    if (setup.progressionPlaying && setup.moveMode == kMoveFold) {
        record.midPitch = setup.median;
        record.attackPart = kMoveShapes[kMoveFold].progressionAttackPart;
    } else if (setup.progressionPlaying && setup.moveMode == kMoveRiser) {
        record.midPitch = std::min(x, current) - kProgressionRiserDropSemitones;
        record.attackPart = kMoveShapes[kMoveRiser].progressionAttackPart;
        record.exponential = kMoveShapes[kMoveRiser].exponential;
    }
    glide = record;
}

} // namespace zembrik::dsp
