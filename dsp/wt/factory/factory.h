// The factory tables: 56 wavetables computed from their names on request. No sample data is
// stored; the same name always gives the same 32 frames.
#pragma once

#include "wt/factory/factory_helpers.h"
#include "wt/raw_wavetable.h"

#include <memory>
#include <span>
#include <string_view>

namespace zembrik::dsp {

inline constexpr std::size_t kFactoryTableCount = 56;

// One catalogue entry: the table's name as the user sees it and the function that builds it.
struct FactoryRecipe {
    std::string_view name;  // 3 to 11 bytes of upper-case ASCII, words split by one space
    FrameList (*build)();
};

// All 56 entries, in the catalogue's order.
std::span<const FactoryRecipe, kFactoryTableCount> factory_catalogue();

// The entry whose name equals `name` byte for byte (case-sensitive, no trimming), or null.
const FactoryRecipe* find_factory_recipe(std::string_view name);

// The 32 frames of the named table, or no frames for a name outside the catalogue.
FrameList factory_generate(std::string_view name);

// The named table with a copy of the name, or null when factory_generate gives no frames.
// Running out of memory while generating ends the process rather than returning part of a
// table.
std::unique_ptr<RawWavetable> factory_table(std::string_view name) noexcept;

} // namespace zembrik::dsp
