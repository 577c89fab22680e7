/*
 * Turns a parsed ".vitaltable" JSON tree into the VitalTable that rendering reads, decoding every
 * base-64 payload and numeric key once. describeVitalTable names the table, checks the size limits
 * over the whole groups tree before reading anything, and then describes each component of each
 * group. Describing a component resolves its type, drops those without effect or without
 * keyframes, reads each keyframe's members for that type, and reads the component-level fields.
 * Every group in the array yields a VitalGroup, even one without components.
 */
#include "wt/import/vital_describe.h"

#include "wt/import/vital_values.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zembrik::dsp {
namespace {

// Caps the "powers" read per keyframe.
constexpr std::size_t kLinePointsMax = 2048;     // a line has at most 4096 / 2 points
// Wave data is decoded to at most 4 bytes per used sample.
constexpr std::size_t kWaveSamplesUsed = 2048;   // a Wave Source plays one cycle

// The JSON member each numeric key is read from; count has none.
constexpr std::string_view keyName(KeyframeNumber key)
{
    switch (key) {
    case KeyframeNumber::pullPower: return "pull_power";
    case KeyframeNumber::windowSize: return "window_size";
    case KeyframeNumber::startPosition: return "start_position";
    case KeyframeNumber::windowFade: return "window_fade";
    case KeyframeNumber::leftPosition: return "left_position";
    case KeyframeNumber::rightPosition: return "right_position";
    case KeyframeNumber::cutoff: return "cutoff";
    case KeyframeNumber::shape: return "shape";
    case KeyframeNumber::slewUpRunRise: return "slew_up_run_rise";
    case KeyframeNumber::slewDownRunRise: return "slew_down_run_rise";
    case KeyframeNumber::foldBoost: return "fold_boost";
    case KeyframeNumber::count: break;
    }
    return {};
}

// Runs before any decoding, so oversized documents are refused cheaply. Components are summed over
// all groups, keyframes are counted per component and "points" values per keyframe. Members that
// are not arrays add nothing.
bool withinLimits(const Json::array_t& groups)
{
    if (groups.size() > kMaxVitalGroups)
        return false;
    std::size_t componentCount = 0;
    for (const Json& group : groups) {
        const Json::array_t* components = arrayMember(group, "components");
        if (components == nullptr)
            continue;
        componentCount += components->size();
        if (componentCount > kMaxVitalComponents)
            return false;
        for (const Json& component : *components) {
            const Json::array_t* keyframes = arrayMember(component, "keyframes");
            if (keyframes == nullptr)
                continue;
            if (keyframes->size() > kMaxVitalKeyframes)
                return false;
            for (const Json& keyframe : *keyframes) {
                const Json::array_t* points = arrayMember(keyframe, "points");
                if (points != nullptr && points->size() > kMaxVitalPointValues)
                    return false;
            }
        }
    }
    return true;
}

// The type a component's "type" selects: a number gives the id, a text one of the names.
std::optional<ComponentType> componentType(const Json& component)
{
    // A component without "type" gets nullopt and is dropped.
    const Json* type = memberOf(component, "type");
    if (type == nullptr)
        return std::nullopt;
    if (type->is_number()) {
        // Ids 0..8 are the enum values themselves; others are refused.
        const std::int64_t id = integerReading(*type);
        if (id < 0 || id > 8)
            return std::nullopt;
        return static_cast<ComponentType>(id);
    }
    // Names must match exactly; any other text drops the component.
    const std::string text = textOf(*type);
    if (text == "Wave Source") return ComponentType::waveSource;
    if (text == "Line Source") return ComponentType::lineSource;
    if (text == "Audio File Source") return ComponentType::audioFileSource;
    if (text == "Phase Shift" || text == "Phase Modifier") return ComponentType::phaseShift;
    if (text == "Wave Window") return ComponentType::waveWindow;
    if (text == "Frequency Filter") return ComponentType::frequencyFilter;
    if (text == "Slew Limiter") return ComponentType::slewLimiter;
    if (text == "Wave Folder") return ComponentType::waveFolder;
    if (text == "Wave Warp") return ComponentType::waveWarp;
    return std::nullopt;
}

// Little-endian 32-bit floats.
std::vector<float> floatsOf(const std::vector<std::uint8_t>& bytes)
{
    // Trailing bytes that do not fill a float are ignored.
    std::vector<float> samples(bytes.size() / 4);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::uint8_t* b = bytes.data() + 4 * i;
        // Assembled byte by byte, so the order is little-endian on any host; memcpy then takes the
        // bits as a float.
        const std::uint32_t raw = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        std::memcpy(&samples[i], &raw, sizeof raw);
    }
    return samples;
}

// Little-endian signed 16-bit samples, scaled to -1..1.
std::vector<float> pcm16Of(const std::vector<std::uint8_t>& bytes)
{
    // A trailing odd byte is ignored.
    std::vector<float> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The scale is 2^-15, so 0x8000 (-32768) becomes -1.0.
        const auto value = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        samples[i] = static_cast<float>(value) * 0.000030517578125f;
    }
    return samples;
}

// The number readings of the first `limit` entries of an array.
std::vector<float> numbersOf(const Json::array_t& values, std::size_t limit)
{
    // Arrays shorter than limit give a shorter result.
    std::vector<float> numbers(std::min(values.size(), limit));
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = numberReading(values[i]);
    return numbers;
}

// The spelling of a key that current versions of the editor write instead of the older
// one; empty when there is none.
constexpr std::string_view laterKeyName(KeyframeNumber key)
{
    if (key == KeyframeNumber::slewUpRunRise)
        return "up_run_rise";
    if (key == KeyframeNumber::slewDownRunRise)
        return "down_run_rise";
    return {};
}

// The older spelling wins; the later one is read only when it is absent. With neither, present
// stays false and the renderer's fallback applies.
void readNumber(const Json& keyframe, KeyframeNumber key, VitalKeyframe& into)
{
    const Json* value = memberOf(keyframe, keyName(key));
    if (value == nullptr && !laterKeyName(key).empty())
        value = memberOf(keyframe, laterKeyName(key));
    if (value != nullptr) {
        const auto index = static_cast<std::size_t>(key);
        into.numbers[index] = numberReading(*value);
        into.present[index] = true;
    }
}

// A Line Source keyframe's points and powers, in the flat layout ("points" and "powers" on
// the keyframe itself) or, when the keyframe has no "points", in the layout current
// versions of the editor save: a "line" object holding "num_points", "points" with y from
// 0 at the top to 1 at the bottom, and "powers".
void readLine(const Json& keyframe, VitalKeyframe& into)
{
    // The flat layout wins whenever "points" is an array, and then only its "powers" are read.
    if (const Json::array_t* points = arrayMember(keyframe, "points")) {
        into.hasPoints = true;
        into.points = numbersOf(*points, kMaxVitalPointValues);
        if (const Json::array_t* powers = arrayMember(keyframe, "powers")) {
            into.hasPowers = true;
            into.powers = numbersOf(*powers, kLinePointsMax);
        }
        return;
    }
    const Json* line = memberOf(keyframe, "line");
    const Json::array_t* points = line != nullptr ? arrayMember(*line, "points") : nullptr;
    if (points == nullptr)
        return;
    // Rounded down to whole pairs: 4097 values give 4096.
    std::size_t values = std::min(points->size(), kMaxVitalPointValues) / 2 * 2;
    if (const Json* count = memberOf(*line, "num_points")) {
        // num_points can only shorten the read: num_points 3 with 10 values keeps 6.
        const std::int64_t n = std::clamp<std::int64_t>(integerReading(*count), 0, kLinePointsMax);
        values = std::min(values, static_cast<std::size_t>(n) * 2);
    }
    into.hasPoints = true;
    into.points = numbersOf(*points, values);
    // y 0 becomes 1, 0.5 becomes 0 and 1 becomes -1.
    for (std::size_t i = 1; i < into.points.size(); i += 2)
        into.points[i] = 1.0f - 2.0f * into.points[i]; // y 0..1 downward to a sample value
    // In this layout powers are read as they stand, without conversion.
    if (const Json::array_t* powers = arrayMember(*line, "powers")) {
        into.hasPowers = true;
        into.powers = numbersOf(*powers, kLinePointsMax);
    }
}

VitalKeyframe describeKeyframe(const Json& keyframe, ComponentType type)
{
    // A keyframe without "position" sits at 0.
    VitalKeyframe described;
    if (const Json* position = memberOf(keyframe, "position"))
        described.position = numberReading(*position);

    switch (type) {
    case ComponentType::waveSource:
        // Capped at 4 bytes per sample, the decode yields at most 2048 samples.
        if (const Json* data = memberOf(keyframe, "wave_data"))
            described.waveData = floatsOf(decodeBase64(textOf(*data), 4 * kWaveSamplesUsed));
        break;
    case ComponentType::lineSource:
        readLine(keyframe, described);
        readNumber(keyframe, KeyframeNumber::pullPower, described);
        break;
    case ComponentType::audioFileSource:
        readNumber(keyframe, KeyframeNumber::windowSize, described);
        readNumber(keyframe, KeyframeNumber::startPosition, described);
        readNumber(keyframe, KeyframeNumber::windowFade, described);
        break;
    case ComponentType::waveWindow:
        readNumber(keyframe, KeyframeNumber::leftPosition, described);
        readNumber(keyframe, KeyframeNumber::rightPosition, described);
        break;
    case ComponentType::frequencyFilter:
        readNumber(keyframe, KeyframeNumber::cutoff, described);
        readNumber(keyframe, KeyframeNumber::shape, described);
        break;
    case ComponentType::slewLimiter:
        readNumber(keyframe, KeyframeNumber::slewUpRunRise, described);
        readNumber(keyframe, KeyframeNumber::slewDownRunRise, described);
        break;
    case ComponentType::waveFolder:
        readNumber(keyframe, KeyframeNumber::foldBoost, described);
        break;
    case ComponentType::phaseShift:
    case ComponentType::waveWarp:
        break;
    }
    return described;
}

std::optional<VitalComponent> describeComponent(const Json& component)
{
    const std::optional<ComponentType> type = componentType(component);
    // Types without effect are dropped here, so rendering never sees them.
    if (!type || *type == ComponentType::phaseShift || *type == ComponentType::waveWarp)
        return std::nullopt;
    const Json::array_t* keyframes = arrayMember(component, "keyframes");
    // Without keyframes the component is dropped, which gives rendering the non-empty keyframes it
    // indexes.
    if (keyframes == nullptr || keyframes->empty())
        return std::nullopt;

    VitalComponent described;
    described.type = *type;
    described.keyframes.reserve(keyframes->size());
    for (const Json& keyframe : *keyframes)
        described.keyframes.push_back(describeKeyframe(keyframe, *type));

    switch (*type) {
    case ComponentType::audioFileSource:
        if (const Json* audio = memberOf(component, "audio_file"))
            described.audio = pcm16Of(decodeBase64(textOf(*audio), SIZE_MAX));
        // The component's "window_size" is the fallback for keyframes without their own.
        if (const Json* size = memberOf(component, "window_size"))
            described.windowSize = numberReading(*size);
        break;
    case ComponentType::waveWindow:
        if (const Json* shape = memberOf(component, "window_shape"))
            described.windowShape = integerReading(*shape);
        break;
    case ComponentType::frequencyFilter:
        if (const Json* style = memberOf(component, "style"))
            described.style = integerReading(*style);
        if (const Json* normalize = memberOf(component, "normalize"))
            described.normalize = flagReading(*normalize);
        break;
    case ComponentType::waveSource:
    case ComponentType::lineSource:
    case ComponentType::phaseShift:
    case ComponentType::slewLimiter:
    case ComponentType::waveFolder:
    case ComponentType::waveWarp:
        break;
    }
    return described;
}

} // namespace

std::optional<VitalTable> describeVitalTable(const Json& root, std::string stem)
{
    VitalTable table;
    if (const Json* name = memberOf(root, "name"))
        table.name = textOf(*name);
    // A missing or empty "name" gives way to stem.
    if (table.name.empty())
        table.name = std::move(stem);

    const Json::array_t* groups = arrayMember(root, "groups");
    // A missing or non-array "groups" still yields a named table.
    if (groups == nullptr)
        return table;  // no groups: silent frames
    // The limits are checked before any group is read.
    if (!withinLimits(*groups))
        return std::nullopt;

    for (const Json& group : *groups) {
        // The group is added before its components are checked, so one without components still
        // counts as a group.
        VitalGroup& described = table.groups.emplace_back();
        const Json::array_t* components = arrayMember(group, "components");
        if (components == nullptr)
            continue;
        for (const Json& component : *components)
            if (std::optional<VitalComponent> c = describeComponent(component))
                described.components.push_back(std::move(*c));
    }
    return table;
}

} // namespace zembrik::dsp
