// From the JSON tree of a ".vitaltable" document to the table description the renderer uses.
#pragma once

#include "wt/import/vital_json.h"
#include "wt/import/vital_table.h"

#include <optional>
#include <string>

namespace zembrik::dsp {

inline constexpr std::size_t kMaxVitalGroups = 64;
inline constexpr std::size_t kMaxVitalComponents = 256;    // in the whole document
inline constexpr std::size_t kMaxVitalKeyframes = 1024;    // per component
inline constexpr std::size_t kMaxVitalPointValues = 4096;  // per keyframe "points" array

// The table a root object describes, named by its "name" or else by stem; nullopt when the
// document breaks one of the limits above. Components that cannot act (no keyframes, a type
// without effect) are left out.
std::optional<VitalTable> describeVitalTable(const Json& root, std::string stem);

} // namespace zembrik::dsp
