/*
 * Turns a table name into its frames through a constant 56-entry catalogue of name and
 * build-function pairs. The C entry point checks the pointer and the UTF-8 encoding, then
 * factory_table calls factory_generate, which looks the name up with find_factory_recipe and runs
 * that recipe's build function. An unknown name gives an empty frame list, which factory_table
 * turns into null. The only shared state is the read-only catalogue, and every call builds its
 * frames anew.
 */
#include "wt/factory/factory.h"

#include "wt/factory/factory_recipes.h"
#include "wt/utf8_text.h"
#include "zembrik_dsp.h"

#include <array>

namespace zembrik::dsp {
namespace {

// Every name has 3 to 11 bytes, so any other length is unknown without comparing.
constexpr std::size_t kShortestName = 3;
constexpr std::size_t kLongestName = 11;

// A constant table: it exists before any thread asks for a name, so lookups need no
// initialisation guard.
constexpr std::array<FactoryRecipe, kFactoryTableCount> kCatalogue{{
    {"AIR", air_table},
    {"SAW", saw_table},
    {"HUM", hum_table},
    {"SUB", sub_table},
    {"SINE", sine_table},
    {"BITS", bits_table},
    {"SYNC", sync_table},
    {"RING", ring_table},
    {"HARD", hard_table},
    {"DEEP", deep_table},
    {"SOFT", soft_table},
    {"BELL", bell_table},
    {"WIDE", wide_table},
    {"COMB", comb_table},
    {"PULSE", pulse_table},
    {"BLEND", blend_table},
    {"GLASS", glass_table},
    {"ORGAN", organ_table},
    {"THIRD", third_table},
    {"MODEM", modem_table},
    {"AH OO", ah_oo_table},
    {"EE OH", ee_oh_table},
    {"CHOIR", choir_table},
    {"ROUND", round_table},
    {"GROWL", growl_table},
    {"REESE", reese_table},
    {"PUNCH", punch_table},
    {"NOISE", noise_table},
    {"METAL", metal_table},
    {"SWEEP", sweep_table},
    {"SHAPES", shapes_table},
    {"STAIRS", stairs_table},
    {"VOWELS", vowels_table},
    {"SQUARE", square_table},
    {"THROAT", throat_table},
    {"WOBBLE", wobble_table},
    {"HOLLOW", hollow_table},
    {"BREATH", breath_table},
    {"SPARKS", sparks_table},
    {"RANDOM", random_table},
    {"DIGITAL", digital_table},
    {"TRI SAW", tri_saw_table},
    {"WHISPER", whisper_table},
    {"SHIMMER", shimmer_table},
    {"TRIANGLE", triangle_table},
    {"SOFT SAW", soft_saw_table},
    {"DISPERSE", disperse_table},
    {"HARMONICS", harmonics_table},
    {"SAW STACK", saw_stack_table},
    {"SINE FOLD", sine_fold_table},
    {"FOLD BASS", fold_bass_table},
    {"BRIGHT SAW", bright_saw_table},
    {"SAW SQUARE", saw_square_table},
    {"PHASE DIST", phase_dist_table},
    {"WARM SQUARE", warm_square_table},
    {"SQUARE BASS", square_bass_table},
}};

} // namespace

std::span<const FactoryRecipe, kFactoryTableCount> factory_catalogue() { return kCatalogue; }

const FactoryRecipe* find_factory_recipe(std::string_view name)
{
    // The length check rejects a name without scanning the catalogue: "AB" has 2 bytes and a
    // 12-byte name is longer than any entry, so both return null at once.
    if (name.size() < kShortestName || name.size() > kLongestName)
        return nullptr;
    // A linear scan in catalogue order that returns the first entry whose name matches.
    for (const FactoryRecipe& recipe : kCatalogue) {
        if (recipe.name == name)
            return &recipe;
    }
    return nullptr;
}

FrameList factory_generate(std::string_view name)
{
    const FactoryRecipe* recipe = find_factory_recipe(name);
    // A known name runs its build function on every call, so repeated calls compute the same
    // frames again rather than sharing them.
    return recipe != nullptr ? recipe->build() : FrameList{};
}

std::unique_ptr<RawWavetable> factory_table(std::string_view name) noexcept
{
    FrameList frames = factory_generate(name);
    // An empty list here comes from factory_generate, which returns one for a name outside the
    // catalogue.
    if (frames.empty())
        return nullptr;
    auto table = std::make_unique<RawWavetable>();
    // The table owns its own copy of the name, so the caller's string does not have to outlive it.
    table->name = std::string(name);
    table->frames = std::move(frames);
    return table;
}

} // namespace zembrik::dsp

extern "C" {

RawWavetable* wavetable_factory(const char* name)
{
    // The UTF-8 check runs before the C string becomes a string_view; a null pointer or an invalid
    // encoding returns null without any lookup.
    if (name == nullptr || !zembrik::dsp::isValidUtf8(name))
        return nullptr;
    // release hands ownership to the C caller, and a null from factory_table passes through
    // unchanged.
    return zembrik::dsp::factory_table(name).release();
}

} // extern "C"
