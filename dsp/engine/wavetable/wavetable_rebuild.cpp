#include "engine/wavetable/wavetable_rebuild.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace zembrik::dsp {

int32_t harmonicLimit(double frequencyHz, float ratio, float detuneSemitones, const PhaseWarp& warp,
                      double ceilingHz)
{
    // The outermost unison member sits `detune` above the voice; 60 cents more of margin.
    const double spread = std::exp2((detuneSemitones * 100.0 * 3.2 + 60.0) / 1200.0);
    double top = ratio * frequencyHz * spread * warpBrightening(warp);
    if (!(top > 20.0)) // also NaN
        top = 20.0;
    const double room = ceilingHz / top;
    if (!(room >= 2.0))
        return 1;
    if (room >= 1024.0)
        return 1024;
    return int32_t{1} << std::ilogb(room);
}

void countSamplesSinceBuild(VoiceOscState& state, size_t samples)
{
    constexpr auto most = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    const auto since = static_cast<size_t>(state.sinceBuild);
    state.sinceBuild = static_cast<int32_t>(samples >= most - since ? most : since + samples);
}

bool cycleNeedsRebuild(const VoiceOscState& state, uint64_t generation, const CycleRecipe& recipe)
{
    if (generation != state.builtGeneration)
        return true; // a new table: at once
    const bool changed = recipe.limit != state.builtLimit || recipe.morph != state.builtMorph ||
                         std::fabs(recipe.frame - state.builtFrame) > kRebuildTolerance ||
                         std::fabs(recipe.morphAmount - state.builtMorphAmt) > kRebuildTolerance;
    return changed && (state.builtGeneration == 0 || state.sinceBuild >= kRebuildSpacing);
}

bool holdsCycleOf(const VoiceOscState& state, uint64_t generation, const CycleRecipe& recipe)
{
    return state.builtGeneration != 0 && state.builtGeneration == generation && state.builtLimit == recipe.limit &&
           state.builtMorph == recipe.morph && state.builtFrame == recipe.frame &&
           state.builtMorphAmt == recipe.morphAmount;
}

void rebuildCycle(VoiceOscState& state, CycleBuilder& builder, const TableRef& table, const CycleRecipe& recipe,
                  uint32_t seed, const VoiceOscState* twin)
{
    const bool hadCycle = state.builtGeneration != 0;
    // Copied rather than swapped: should the build stop early (a malformed table), the cycle
    // that plays stays the one that played, not the one before it.
    state.previousCycle = state.cycle;
    if (twin != nullptr)
        state.cycle = twin->cycle;
    else
        buildCycle(builder, state.cycle.data(), state.cycle.size(), *table.table, recipe.frame, recipe.morph,
                   recipe.morphAmount, recipe.limit, seed);
    std::copy_n(state.cycle.begin(), kCycleWrapGuard, state.cycle.begin() + kCycleLength);
    state.builtGeneration = table.generation;
    state.builtLimit = recipe.limit;
    state.builtMorph = recipe.morph;
    state.builtFrame = recipe.frame;
    state.builtMorphAmt = recipe.morphAmount;
    // A new cycle fades in from the old one; the first cycle of a voice starts at once.
    state.crossfade = hadCycle ? 0.0f : 1.0f;
    state.sinceBuild = 0;
}

void forgetCycle(VoiceOscState& state)
{
    // The values of a freshly built voice, written in place (the state is 16 KB).
    state.cycle.fill(0.0f);
    state.previousCycle.fill(0.0f);
    state.builtGeneration = 0;
    state.crossfade = 1.0f;
    state.builtFrame = -1.0f;
    state.builtMorphAmt = -1.0f;
    state.builtMorph = -1;
    state.builtLimit = -1;
    state.sinceBuild = 100000;
}

void clearOscState(VoiceOscState& state)
{
    forgetCycle(state);
    std::fill(std::begin(state.unisonPhase), std::end(state.unisonPhase), 0.0);
}

} // namespace zembrik::dsp
