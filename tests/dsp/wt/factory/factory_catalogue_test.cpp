#include "wt/factory/factory.h"

#include "zembrik_dsp.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <string>
#include <string_view>

using namespace zembrik::dsp;

namespace {

// The catalogue as the user knows it, written out independently of the library's table.
constexpr std::array<std::string_view, 56> kFactoryNames{
    "AIR", "SAW", "HUM", "SUB", "SINE", "BITS", "SYNC", "RING", "HARD", "DEEP", "SOFT", "BELL",
    "WIDE", "COMB", "PULSE", "BLEND", "GLASS", "ORGAN", "THIRD", "MODEM", "AH OO", "EE OH",
    "CHOIR", "ROUND", "GROWL", "REESE", "PUNCH", "NOISE", "METAL", "SWEEP", "SHAPES", "STAIRS",
    "VOWELS", "SQUARE", "THROAT", "WOBBLE", "HOLLOW", "BREATH", "SPARKS", "RANDOM", "DIGITAL",
    "TRI SAW", "WHISPER", "SHIMMER", "TRIANGLE", "SOFT SAW", "DISPERSE", "HARMONICS", "SAW STACK",
    "SINE FOLD", "FOLD BASS", "BRIGHT SAW", "SAW SQUARE", "PHASE DIST", "WARM SQUARE",
    "SQUARE BASS"
};

struct FlatTableDeleter {
    void operator()(RawWavetable* table) const { wavetable_free(table); }
};
using FlatTable = std::unique_ptr<RawWavetable, FlatTableDeleter>;

} // namespace

TEST(FactoryCatalogue, KnowsExactlyTheFiftySixNames)
{
    for (std::string_view name : kFactoryNames) {
        const FactoryRecipe* recipe = find_factory_recipe(name);
        ASSERT_NE(recipe, nullptr) << name;
        EXPECT_EQ(recipe->name, name);
        EXPECT_NE(recipe->build, nullptr) << name;
    }
    const std::set<std::string_view> expected(kFactoryNames.begin(), kFactoryNames.end());
    std::set<std::string_view> listed;
    for (const FactoryRecipe& recipe : factory_catalogue())
        listed.insert(recipe.name);
    EXPECT_EQ(listed, expected);
}

TEST(FactoryCatalogue, RejectsEveryOtherName)
{
    using namespace std::string_view_literals;
    const std::string_view unknown[] = {
        "sine",            // lower case
        "Saw",             // mixed case
        " SINE",           // leading space
        "SINE ",           // trailing space
        "SAW  STACK",      // two spaces between the words
        "SAWSTACK",        // no space
        "SAW\tSTACK",      // another white space
        "",                // empty
        "SA",              // a prefix of a name
        "SQUARE BAS",      // a prefix of the same length as another name
        "WARM SQUARES",    // 12 bytes: longer than any name
        "SQUARE BASS SQUARE BASS",
        "SINE\0"sv,        // the name followed by a terminator inside the text
        "FACTORY:SINE",    // a key, not a name
        "\xC3\x89LAN",     // valid UTF-8, not in the catalogue
    };
    for (std::string_view name : unknown) {
        EXPECT_EQ(find_factory_recipe(name), nullptr) << name;
        EXPECT_TRUE(factory_generate(name).empty()) << name;
        EXPECT_EQ(factory_table(name), nullptr) << name;
        // The flat function reads up to the terminator, so it sees "SINE" in "SINE\0".
        if (name.find('\0') == std::string_view::npos) {
            EXPECT_EQ(wavetable_factory(std::string(name).c_str()), nullptr) << name;
        }
    }
}

TEST(FactoryCatalogue, FlatFunctionRejectsNullAndInvalidUtf8)
{
    EXPECT_EQ(wavetable_factory(nullptr), nullptr);
    EXPECT_EQ(wavetable_factory("\xFF"), nullptr);
    EXPECT_EQ(wavetable_factory("SINE\xC3"), nullptr);   // cut-off sequence after a name
    EXPECT_EQ(wavetable_factory("\xC0\xB3" "AW"), nullptr);  // overlong form
}

TEST(FactoryCatalogue, BuiltTableCarriesItsNameAndThirtyTwoCycles)
{
    FlatTable table(wavetable_factory("SINE"));
    ASSERT_NE(table, nullptr);

    char name[16] = {};
    EXPECT_EQ(wavetable_name(table.get(), name, sizeof name), 4u);
    EXPECT_STREQ(name, "SINE");
    ASSERT_EQ(wavetable_frame_count(table.get()), 32);
    for (const auto& frame : table->frames)
        EXPECT_EQ(frame.size(), static_cast<std::size_t>(kCycleLength));
    EXPECT_NE(wavetable_frame(table.get(), 31), nullptr);
    EXPECT_EQ(wavetable_frame(table.get(), 32), nullptr);
}
