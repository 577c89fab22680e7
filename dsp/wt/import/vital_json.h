// Reading a ".vitaltable" document into a JSON value tree, in time linear in its size.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zembrik::dsp {

using Json = nlohmann::ordered_json;

// Arrays and objects nested deeper than this are refused: a table document needs 8 levels
// (root, groups, group, components, component, keyframes, keyframe, points).
inline constexpr int kMaxJsonDepth = 64;

// One standard JSON value followed by nothing but JSON white space; nullopt when the text is
// not that, nests deeper than kMaxJsonDepth or holds a number beyond the double range.
// Members keep their order; a repeated member name is kept as it stands (memberOf reads the
// last one), which avoids the member-by-member search a keyed insert would cost.
std::optional<Json> parseJsonDocument(std::span<const std::uint8_t> text);

// The value of the last member named key, or null when value is not an object or has none.
const Json* memberOf(const Json& value, std::string_view key);

// The member's value when it is an array.
const Json::array_t* arrayMember(const Json& value, std::string_view key);

} // namespace zembrik::dsp
