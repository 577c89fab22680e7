/*
 * Tests read_vital_table, which parses a JSON wavetable document and renders it into 33
 * single-cycle frames, named from the document or from the stem it is given. Helpers build
 * documents with nlohmann ordered_json and load them through loadText, and framesOf and frameOf
 * return the rendered frames. The tests pin down strict JSON with limits on depth and counts,
 * lenient reading of values inside it, keyframe choice and blending by position, and each
 * component's effect on the cycle. Within a group, components act in array order on one buffer:
 * sources replace it and effects change it. The outputs of all groups are added together. Expected
 * values mostly come from the same float formulas and are compared exactly.
 */
#include "wt/import/vital.h"

#include "wt/fft.h"
#include "support/table_fixtures.h"
#include "wt/import/vital_components.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>
#include <string>

using namespace zembrik::dsp;
using namespace zembrik::test;
using Json = nlohmann::ordered_json;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A document without a usable name takes the stem, so tests compare against "stem".
TableLoad loadText(std::string_view text, std::string stem = "stem")
{
    return read_vital_table(bytesOf(text), std::move(stem));
}

// ordered_json keeps members in insertion order in the dumped text.
TableLoad loadDocument(const Json& document) { return loadText(document.dump()); }

// wave_data holds 32-bit floats encoded as base-64.
std::string waveData(const std::vector<float>& samples) { return base64(float32(samples)); }

std::vector<float> sine(int harmonic, double amplitude = 1.0)
{
    std::vector<float> cycle(kCycleLength);
    for (std::size_t n = 0; n < kCycleLength; ++n)
        cycle[n] = static_cast<float>(amplitude * std::sin(kTwoPi * harmonic * n / kCycleLength));
    return cycle;
}

std::vector<float> ramp(float from, float step, int count)
{
    std::vector<float> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        values[static_cast<std::size_t>(i)] = from + step * static_cast<float>(i);
    return values;
}

// Sets position last, so it overrides any position already in members.
Json keyframe(double position, Json members = Json::object())
{
    members["position"] = position;
    return members;
}

// Component-level fields such as style or window_size travel in members, beside type and
// keyframes.
Json component(Json type, Json keyframes, Json members = Json::object())
{
    members["type"] = std::move(type);
    members["keyframes"] = std::move(keyframes);
    return members;
}

Json waveSource(const std::vector<float>& samples)
{
    return component("Wave Source", {keyframe(0, {{"wave_data", waveData(samples)}})});
}

// There is no name member, so tables built here are named from the stem.
Json documentOf(std::vector<Json> groups)
{
    Json list = Json::array();
    for (Json& components : groups)
        list.push_back({{"components", std::move(components)}});
    return {{"groups", std::move(list)}};
}

// The frames of a one-group document; fails the test on an error.
std::vector<std::vector<float>> framesOf(Json components)
{
    TableLoad result = loadDocument(documentOf({std::move(components)}));
    EXPECT_EQ(result.error, TableFileError::none);
    // On a failed load, 33 silent frames still let callers index frames after the failure is
    // recorded.
    if (result.table == nullptr)
        return std::vector<std::vector<float>>(kVitalFrameCount, std::vector<float>(kCycleLength, 0.0f));
    EXPECT_EQ(result.table->frames.size(), 33u);
    return std::move(result.table->frames);
}

// Frame 0 sits at position 0.
std::vector<float> frameOf(Json components) { return framesOf(std::move(components))[0]; }

void expectNear(const std::vector<float>& got, const std::vector<float>& expected, float tolerance,
                const std::string& label)
{
    ASSERT_EQ(got.size(), expected.size()) << label;
    // ASSERT stops at the first mismatch; a tolerance of 0 demands exact equality.
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], expected[i], tolerance) << label << " sample " << i;
}

const std::vector<float> kSilence(kCycleLength, 0.0f);

} // namespace

TEST(VitalImport, NamesTheTableAndRendersSilenceWithoutGroups)
{
    // Text names are used as they are, and numbers and booleans print as text. Empty, null or
    // missing names fall back to the stem. Groups that are not an array render silence, like an
    // empty list.
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {R"({"name": "Pad", "groups": []})", "Pad"},
        {R"({})", "stem"},
        {R"({"name": ""})", "stem"},
        {R"({"name": 12, "groups": {}})", "12"},
        {R"({"name": true})", "1"},
        {R"({"name": null})", "stem"},
        {R"({"name": "A", "name": "B"})", "B"},  // a repeated name: the last one counts
        {" \t\r\n{\"name\": \"W\"} \t\r\n", "W"},
    };
    for (const auto& c : cases) {
        const TableLoad result = loadText(c.text);
        ASSERT_EQ(result.error, TableFileError::none) << c.text;
        EXPECT_EQ(result.table->name, c.name) << c.text;
        ASSERT_EQ(result.table->frames.size(), 33u) << c.text;
        for (const auto& frame : result.table->frames)
            ASSERT_EQ(frame, kSilence) << c.text;
    }
}

TEST(VitalImport, RefusesMalformedDocumentsWithCode3)
{
    // Each case breaks strict JSON: empty input, a non-object root, trailing text, a second root,
    // an unclosed object, a trailing comma, NaN or comments.
    const char* cases[] = {
        "",
        "[]",
        "\"text\"",
        "{} x",
        "{}{}",
        "{\"name\": \"Pad\"",
        "{\"a\": 1,}",
        "{\"a\": NaN}",
        "{\"a\": 1e400}",       // beyond the double range
        "{/* comment */}",
        "{\"a\": \"\xC3\"}",    // not UTF-8
    };
    for (const char* text : cases)
        EXPECT_EQ(loadText(text).error, TableFileError::malformed) << text;
    // Text after the root, even after a NUL byte, is content.
    EXPECT_EQ(loadText(std::string_view("{}\0", 3)).error, TableFileError::malformed);
    EXPECT_EQ(loadText(std::string_view("{\"name\": \"A\"}\0{]", 16)).error, TableFileError::malformed);
}

TEST(VitalImport, RefusesNestingBeyondTheDepthLimit)
{
    // The root brace is level 1, so nested(d) reaches depth d; 64 passes and 65 fails.
    const auto nested = [](int depth) {
        // The root object holds an array nested depth − 1 levels deep.
        return "{\"deep\": " + std::string(static_cast<std::size_t>(depth - 1), '[') + std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
    };
    EXPECT_EQ(loadText(nested(64)).error, TableFileError::none);
    EXPECT_EQ(loadText(nested(65)).error, TableFileError::malformed);
    // Far deeper, and never closed: refused, not a crash.
    EXPECT_EQ(loadText(std::string(1000000, '[')).error, TableFileError::malformed);
    // Balanced this time, the half-million levels inside a root object still exceed the limit.
    EXPECT_EQ(loadText("{\"a\":" + std::string(500000, '[') + std::string(500000, ']') + "}").error,
              TableFileError::malformed);
}

TEST(VitalImport, EnforcesTheLimitsOnGroupsComponentsKeyframesAndPoints)
{
    // The group limit is 64 entries of any kind.
    const auto groups = [](int count) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i)
            list.push_back(i % 2 == 0 ? Json::object() : Json(7));  // any value counts
        return Json{{"groups", list}};
    };
    EXPECT_EQ(loadDocument(groups(64)).error, TableFileError::none);
    EXPECT_EQ(loadDocument(groups(65)).error, TableFileError::malformed);

    // Components are counted over all groups, whatever they hold.
    const auto components = [](int first, int second) {
        // 200 nulls in one group and 56 objects in another reach 256 in total; one more fails.
        return documentOf({Json(std::vector<Json>(static_cast<std::size_t>(first), Json(nullptr))),
                           Json(std::vector<Json>(static_cast<std::size_t>(second), Json::object()))});
    };
    EXPECT_EQ(loadDocument(components(200, 56)).error, TableFileError::none);
    EXPECT_EQ(loadDocument(components(200, 57)).error, TableFileError::malformed);

    const auto keyframes = [](int count) {
        // Keyframes are counted even when they are plain numbers, up to 1024.
        return documentOf({Json::array({component("Nothing", Json(std::vector<Json>(static_cast<std::size_t>(count), Json(0))))})});
    };
    EXPECT_EQ(loadDocument(keyframes(1024)).error, TableFileError::none);
    EXPECT_EQ(loadDocument(keyframes(1025)).error, TableFileError::malformed);

    const auto points = [](int count) {
        // The points limit counts numbers, not pairs: 4096 floats pass.
        return documentOf({Json::array({component("Line Source",
                                                  {keyframe(0, {{"points", std::vector<float>(static_cast<std::size_t>(count), 0.5f)}})})})});
    };
    EXPECT_EQ(loadDocument(points(4096)).error, TableFileError::none);
    EXPECT_EQ(loadDocument(points(4097)).error, TableFileError::malformed);
}

TEST(VitalImport, WaveSourceBlendsItsKeyframes)
{
    const std::vector<float> first = sine(1, 0.5);
    // Runs from −1 upward in steps of 1/1024, reaching 1 − 1/1024 at sample 2047.
    const std::vector<float> second = ramp(-1.0f, 1.0f / 1024.0f, kCycleLength);

    const auto single = framesOf(Json::array({waveSource(first)}));
    for (const auto& frame : single)
        ASSERT_EQ(frame, first);

    const auto blended = framesOf(Json::array({component(
        "Wave Source",
        {keyframe(0, {{"wave_data", waveData(first)}}), keyframe(256, {{"wave_data", waveData(second)}})})}));
    // The 33 frames span positions 0 to 256, 8 apart, so frames 8 and 16 sit a quarter and half of
    // the way. Exact equality requires the reader to blend as first + (second − first)·t in float.
    std::vector<float> mean(kCycleLength), quarter(kCycleLength);
    for (std::size_t i = 0; i < kCycleLength; ++i) {
        mean[i] = first[i] + (second[i] - first[i]) * 0.5f;
        quarter[i] = first[i] + (second[i] - first[i]) * 0.25f;
    }
    EXPECT_EQ(blended[0], first);
    EXPECT_EQ(blended[8], quarter);
    EXPECT_EQ(blended[16], mean);
    EXPECT_EQ(blended[32], second);

    // Short data is extended with silence, long data cut to one cycle, and broken base-64
    // keeps what came before the break.
    std::vector<float> shortData = ramp(1.0f, 1.0f, 100);
    // The values are 1 to 100: sample 99 is the last value and sample 100 the first padded zero.
    EXPECT_EQ(frameOf(Json::array({waveSource(shortData)}))[99], 100.0f);
    EXPECT_EQ(frameOf(Json::array({waveSource(shortData)}))[100], 0.0f);
    const std::vector<float> longData = ramp(0.0f, 1.0f, 3000);
    EXPECT_EQ(frameOf(Json::array({waveSource(longData)})), ramp(0.0f, 1.0f, kCycleLength));
    // Twelve floats are 48 bytes, which is 64 base-64 characters without padding. The break at "!"
    // therefore falls on a float boundary, and all twelve survive while the text after it is
    // dropped.
    const std::string text = waveData(ramp(1.0f, 1.0f, 12)) + "!" + waveData(ramp(5.0f, 1.0f, 3));
    const std::vector<float> broken =
        frameOf(Json::array({component("Wave Source", {keyframe(0, {{"wave_data", text}})})}));
    EXPECT_EQ(broken[11], 12.0f);
    EXPECT_EQ(broken[12], 0.0f);
}

TEST(VitalImport, KeyframesAreChosenByPosition)
{
    const std::vector<float> a(kCycleLength, 1.0f), b(kCycleLength, 2.0f), c(kCycleLength, 4.0f);
    const auto at = [](Json position, const std::vector<float>& samples) {
        return Json{{"position", std::move(position)}, {"wave_data", waveData(samples)}};
    };
    // Before the first keyframe it applies alone; a position text reads as its number.
    const auto late = framesOf(Json::array({component("Wave Source", {at(64, a), at(" 128abc", b)})}));
    // Frame f sits at position 8f: frame 8 is at 64, and frame 12 at 96, half way to 128, which
    // gives 1.5.
    EXPECT_EQ(late[0][0], 1.0f);
    EXPECT_EQ(late[8][0], 1.0f);
    EXPECT_EQ(late[12][0], 1.5f);
    EXPECT_EQ(late[16][0], 2.0f);
    EXPECT_EQ(late[32][0], 2.0f);

    // Unsorted: the last keyframe in array order at or before the position wins, blending
    // towards the keyframe after it in the array only when that one lies further on.
    const auto unsorted = framesOf(Json::array({component("Wave Source", {at(0, a), at(200, c), at(128, b)})}));
    // Frame 8 is at position 64. Keyframe 0 is the last at or before it, and the next one in the
    // array lies at 200, so t = 64/200.
    EXPECT_EQ(unsorted[8][0], 1.0f + (4.0f - 1.0f) * (64.0f / 200.0f));
    EXPECT_EQ(unsorted[16][0], 2.0f);  // keyframe 2 (128) is last: alone
    EXPECT_EQ(unsorted[25][0], 2.0f);  // 200 passed, but keyframe 2 comes later in the array

    // A keyframe that is not an object sits at 0 and holds nothing.
    const auto odd = framesOf(Json::array({component("Wave Source", {Json("x"), at(256, b)})}));
    // Frame 16 is at position 128, half way from the empty keyframe, read as silence, to b's 2.0.
    EXPECT_EQ(odd[16][0], 1.0f);
}

TEST(VitalImport, KeyframeValueBlendsWithDefaults)
{
    VitalKeyframe a, b;
    a.numbers[static_cast<int>(KeyframeNumber::cutoff)] = 2.0f;
    a.present[static_cast<int>(KeyframeNumber::cutoff)] = true;
    // Missing numbers take the default before blending: 2 + (10 − 2)·0.25 = 4.
    EXPECT_EQ(keyframe_value(a, b, 0.25f, KeyframeNumber::cutoff, 10.0f), 4.0f);
    EXPECT_EQ(keyframe_value(b, b, 0.25f, KeyframeNumber::cutoff, 10.0f), 10.0f);
    EXPECT_EQ(keyframe_value(a, a, 0.75f, KeyframeNumber::cutoff, 10.0f), 2.0f);
}

TEST(VitalImport, WaveFolderAndGroupsAddingUp)
{
    const std::vector<float> source = sine(1, 0.8);
    const std::vector<float> folded = frameOf(
        Json::array({waveSource(source), component("Wave Folder", {keyframe(0, {{"fold_boost", 1}})})}));
    std::vector<float> expected(kCycleLength);
    // The folder maps x to sin(x·boost·π/2) in float, with a boost of 1 here.
    for (std::size_t i = 0; i < kCycleLength; ++i)
        expected[i] = std::sin(source[i] * 1.5707964f);
    EXPECT_EQ(folded, expected);

    // Before any source the folder works on silence; the source then replaces it.
    EXPECT_EQ(frameOf(Json::array({component("Wave Folder", {keyframe(0)})})), kSilence);
    // Type 7 is the Wave Folder, applied first to silence; the source after it replaces the
    // buffer.
    EXPECT_EQ(frameOf(Json::array({component(7, {keyframe(0)}), waveSource(source)})), source);

    const TableLoad twice = loadDocument(documentOf({Json::array({waveSource(source)}), Json::array({waveSource(source)})}));
    ASSERT_EQ(twice.error, TableFileError::none);
    // Groups add: every sample of any frame is the sum of the two groups' outputs.
    for (std::size_t i = 0; i < kCycleLength; ++i)
        ASSERT_EQ(twice.table->frames[5][i], source[i] + source[i]);
}

namespace {

// The Line Source as its definition reads, searching every segment in turn: the reference
// for the fast search.
std::vector<float> referenceLine(const std::vector<float>& points, const std::vector<float>& powers)
{
    // Points are read in array order, unsorted. A closing point one cycle after the first wraps
    // the line back to its start.
    const std::size_t n = points.size() / 2;
    std::vector<float> x(n + 1), y(n + 1), p(n + 1, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = points[2 * i];
        y[i] = points[2 * i + 1];
        // A missing power means 0, a straight segment.
        p[i] = i < powers.size() ? powers[i] : 0.0f;
    }
    x[n] = x[0] + 1.0f, y[n] = y[0], p[n] = p[0];
    std::vector<float> out(kCycleLength);
    for (std::size_t s = 0; s < kCycleLength; ++s) {
        float u = static_cast<float>(s) / kCycleLength;
        // Samples before the first point belong to the wrap segment, one cycle on.
        if (u < x[0])
            u += 1.0f;
        // The first segment whose end lies beyond u wins; if there is none, the last one, the wrap
        // segment, wins.
        std::size_t j = n - 1;
        for (std::size_t k = 0; k + 1 < n; ++k)
            if (u < x[k + 1]) {
                j = k;
                break;
            }
        const float d = x[j + 1] - x[j];
        // Segments narrower than 1e-6 jump straight to their end value.
        float g = d <= 0.000001f ? 1.0f : std::clamp((u - x[j]) / d, 0.0f, 1.0f);
        if (std::fabs(p[j]) >= 0.01f)
            g = (std::exp(g * p[j]) - 1.0f) / (std::exp(p[j]) - 1.0f);
        out[s] = y[j] + (y[j + 1] - y[j]) * g;
    }
    return out;
}

// Flat layout: the points sit inside the keyframe, and extra holds the keyframe's other members.
Json lineSource(const std::vector<float>& points, Json extra = Json::object())
{
    extra["points"] = points;
    return component("Line Source", {keyframe(0, std::move(extra))});
}

} // namespace

TEST(VitalImport, LineSourceDrawsClosedLines)
{
    // (0, 1) and (0.5, −1): a triangle.
    const std::vector<float> triangle = frameOf(Json::array({lineSource({0.0f, 1.0f, 0.5f, -1.0f})}));
    // The closing point (1, 1) makes the second segment rise from −1. At 2047 its g is 1 − 2/2048,
    // so y = −1 + 2g.
    EXPECT_EQ(triangle[0], 1.0f);
    EXPECT_EQ(triangle[512], 0.0f);
    EXPECT_EQ(triangle[1024], -1.0f);
    EXPECT_EQ(triangle[1536], 0.0f);
    EXPECT_NEAR(triangle[2047], 1.0f - 2.0f / 1024.0f, 1e-6f);

    // Unsorted points with powers, against the segment-by-segment reference.
    std::uint32_t state = 99;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / (1u << 24);
    };
    std::vector<float> points, powers;
    for (int i = 0; i < 300; ++i) {
        // x spans [−0.1, 1.1) to exercise the wrap on both sides; every third power is 0.
        points.push_back(next() * 1.2f - 0.1f);
        points.push_back(next() * 2.0f - 1.0f);
        powers.push_back(i % 3 == 0 ? 0.0f : next() * 10.0f - 5.0f);
    }
    // Tolerance 0: the fast search must match the reference bit for bit.
    expectNear(frameOf(Json::array({lineSource(points, {{"powers", powers}})})), referenceLine(points, powers), 0.0f,
               "unsorted");

    // Fewer than two numbers, or "points" that is not an array: silence.
    EXPECT_EQ(frameOf(Json::array({waveSource(sine(1)), lineSource({0.5f})})), kSilence);
    EXPECT_EQ(frameOf(Json::array({waveSource(sine(1)),
                                   component("Line Source", {keyframe(0, {{"points", "0 1 0.5 -1"}})})})),
              kSilence);
}

// Current versions of the editor save a line inside a "line" object, with y running from 0
// (top, +1) to 1 (bottom, -1) and the point count given apart; it draws the same line.
TEST(VitalImport, LineSourceReadsTheNestedLineLayout)
{
    const std::vector<float> points{0.0f, 1.0f, 0.3f, -0.5f, 0.6f, 0.25f, 0.8f, -1.0f};
    const std::vector<float> powers{0.0f, 2.5f, -4.0f, 0.0f};
    std::vector<float> nestedPoints;
    for (size_t i = 0; i < points.size(); i += 2) {
        nestedPoints.push_back(points[i]);
        // y maps to (1 − y)/2, so +1 becomes 0 and −1 becomes 1.
        nestedPoints.push_back((1.0f - points[i + 1]) / 2.0f);
    }
    const Json line = {{"num_points", 4}, {"points", nestedPoints}, {"powers", powers}, {"smooth", false}};
    const std::vector<float> expected = frameOf(Json::array({lineSource(points, {{"powers", powers}})}));
    // Guards against both sides being silent.
    ASSERT_NE(expected, kSilence);
    expectNear(frameOf(Json::array({component("Line Source", {keyframe(0, {{"line", line}})})})), expected, 1e-6f,
               "nested");

    // The count limits the points read; without it every pair of numbers is a point.
    Json longer = line;
    // A fifth point beyond num_points = 4 must be ignored.
    longer["points"].push_back(0.9f);
    longer["points"].push_back(0.0f);
    expectNear(frameOf(Json::array({component("Line Source", {keyframe(0, {{"line", longer}})})})), expected, 1e-6f,
               "counted");
    longer.erase("num_points");
    // Without the count, the fifth point joins the line and the frame changes.
    EXPECT_NE(frameOf(Json::array({component("Line Source", {keyframe(0, {{"line", longer}})})})), expected);

    // Blending keyframes works on the nested layout as on the flat one.
    const Json flat = component("Line Source", {keyframe(0, {{"points", {0.0, 1.0, 0.5, -1.0}}}),
                                                keyframe(256, {{"points", {0.0, -1.0, 0.5, 1.0}}})});
    // Nested y values 0 and 1 are the flat +1 and −1, so both components hold the same two lines.
    const Json nested =
        component("Line Source", {keyframe(0, {{"line", {{"points", {0.0, 0.0, 0.5, 1.0}}}}}),
                                  keyframe(256, {{"line", {{"points", {0.0, 1.0, 0.5, 0.0}}}}})});
    const auto flatFrames = framesOf(Json::array({flat}));
    const auto nestedFrames = framesOf(Json::array({nested}));
    for (const std::size_t f : {0u, 16u, 32u})
        expectNear(nestedFrames[f], flatFrames[f], 1e-6f, "blended");
}

TEST(VitalImport, LineSourcePullDampsHarmonics)
{
    // A near-square: a jump at 0.5 and a steep edge from 0.999 back to the start.
    const std::vector<float> square{0.0f, 1.0f, 0.5f, 1.0f, 0.5f, -1.0f, 0.999f, -1.0f};
    const std::vector<float> plain = frameOf(Json::array({lineSource(square)}));
    const std::vector<float> pulled = frameOf(Json::array({lineSource(square, {{"pull_power", 4.0}})}));
    CycleFft fft;
    std::vector<float> before(kSpectrumFloats), after(kSpectrumFloats);
    fft_forward(fft, plain.data(), before.data());
    fft_forward(fft, pulled.data(), after.data());
    for (int k : {1, 3, 9, 101}) {
        // Pull power 4 scales harmonic k by exp(−4k/96): about 0.96 at k = 1, falling to about
        // 0.015 at k = 101.
        const float gain = std::exp(-k * 4.0f / 96.0f);
        EXPECT_NEAR(after[static_cast<std::size_t>(2 * k)], before[static_cast<std::size_t>(2 * k)] * gain, 0.05f) << "harmonic " << k;
        EXPECT_NEAR(after[static_cast<std::size_t>(2 * k + 1)], before[static_cast<std::size_t>(2 * k + 1)] * gain, 0.05f) << "harmonic " << k;
    }
    // DC is harmonic 0 with a gain of 1, so it stays unchanged.
    EXPECT_NEAR(after[0], before[0], 0.01f);
}

TEST(VitalImport, AudioFileSourceReadsAWindowOfItsAudio)
{
    std::vector<int> samples(8192);
    // A ramp from −4096 to 4095, so each sample reads back as its index minus 4096, divided by
    // 32768.
    for (int i = 0; i < 8192; ++i)
        samples[static_cast<std::size_t>(i)] = i - 4096;
    const std::string audio = base64(pcm16(samples));
    const auto audioSource = [&](Json keyframeMembers, Json members) {
        members["audio_file"] = audio;
        return frameOf(Json::array({component("Audio File Source", {keyframe(0, std::move(keyframeMembers))},
                                              std::move(members))}));
    };

    // No fade, the default window of 2048 samples from the start.
    const std::vector<float> plain = audioSource({{"window_fade", 0}}, Json::object());
    for (int i : {0, 1, 1000, 2047})
        EXPECT_EQ(plain[static_cast<std::size_t>(i)], (i - 4096) / 32768.0f) << i;

    // The component's window size, moved by a start position, read between samples.
    const std::vector<float> moved = audioSource({{"window_fade", 0}, {"start_position", 100.5}}, {{"window_size", 1024}});
    // A window of 1024 spread over 2048 outputs steps half a sample at a time, so output 2 reads
    // position 101.5, between samples.
    EXPECT_EQ(moved[0], (100.5f - 4096.0f) / 32768.0f);
    EXPECT_EQ(moved[2], (101.5f - 4096.0f) / 32768.0f);

    // The default fade of 1: a raised-cosine over each half of the cycle.
    const std::vector<float> faded = audioSource(Json::object(), Json::object());
    // The fade weight is 0 at the start and 0.5 at the midpoint of each half, samples 512 and
    // 1536.
    EXPECT_EQ(faded[0], 0.0f);
    EXPECT_NEAR(faded[512], (512 - 4096) / 32768.0f * 0.5f, 1e-6f);
    EXPECT_NEAR(faded[1536], (1536 - 4096) / 32768.0f * 0.5f, 1e-6f);

    // Reading past either end holds the first or last sample; huge values saturate.
    const std::vector<float> past = audioSource({{"window_fade", 0}, {"start_position", 1e30}}, Json::object());
    // A start of 1e30 puts every read past the end, which holds the last sample, 4095.
    EXPECT_EQ(past[7], 4095.0f / 32768.0f);
    const std::vector<float> before = audioSource({{"window_fade", 0}, {"start_position", -1e30}}, Json::object());
    // Only finiteness is checked for the far negative start.
    EXPECT_TRUE(std::isfinite(before[7]));

    // No audio: silence in place of the waveform.
    EXPECT_EQ(frameOf(Json::array({waveSource(sine(1)), component("Audio File Source", {keyframe(0)})})), kSilence);
}

TEST(VitalImport, WaveWindowShapesTheEnds)
{
    const std::vector<float> ones(kCycleLength, 1.0f);
    // The window runs from 0.25 to 0.75 over constant ones, so the output is the window itself.
    const auto windowed = [&](Json shape) {
        Json members = Json::object();
        // A null shape leaves window_shape out, which tests the default.
        if (!shape.is_null())
            members["window_shape"] = std::move(shape);
        return frameOf(Json::array({waveSource(ones),
                                    component("Wave Window",
                                              {keyframe(0, {{"left_position", 0.25}, {"right_position", 0.75}})},
                                              std::move(members))}));
    };
    // Null and 0 give 0.5 at r = 0.5, 1 gives sin(r·π/2), and 2 also gives 0.5. 3, or numbers far
    // out of range, give 1. The text "2" reads as 2.
    const struct {
        Json shape;
        float atHalfLeft;  // u = 0.125, r = 0.5
    } cases[] = {
        {nullptr, 0.5f}, {0, 0.5f}, {1, std::sin(0.25f * std::numbers::pi_v<float>)}, {2, 0.5f}, {3, 1.0f},
        {1e300, 1.0f}, {-1e300, 1.0f}, {"2", 0.5f},
    };
    for (const auto& c : cases) {
        const std::vector<float> w = windowed(c.shape);
        EXPECT_NEAR(w[256], c.atHalfLeft, 1e-6f) << c.shape.dump();
        EXPECT_NEAR(w[1792], c.atHalfLeft, 1e-6f) << c.shape.dump();  // u = 0.875
        // Between the two positions the window is exactly 1, whatever the shape.
        EXPECT_EQ(w[1024], 1.0f) << c.shape.dump();
    }
    EXPECT_EQ(windowed(3)[0], 0.0f);  // r = 0: "other" shapes cut
}

TEST(VitalImport, FrequencyFilterStyles)
{
    // Harmonics 2 and 16 at amplitude 0.5.
    std::vector<float> source(kCycleLength);
    for (std::size_t n = 0; n < kCycleLength; ++n)
        source[n] = static_cast<float>(0.5 * std::sin(kTwoPi * 2 * n / 2048) + 0.5 * std::sin(kTwoPi * 16 * n / 2048));
    const auto filtered = [&](Json type, Json keyframeMembers, Json members) {
        return frameOf(
            Json::array({waveSource(source), component(std::move(type), {keyframe(0, std::move(keyframeMembers))},
                                                       std::move(members))}));
    };
    const auto harmonic = [](const std::vector<float>& wave, int k) {
        CycleFft fft;
        std::vector<float> spectrum(kSpectrumFloats);
        fft_forward(fft, wave.data(), spectrum.data());
        // A sine of amplitude A has |X[k]| = A·N/2 = 1024·A, so this returns the amplitude.
        return std::hypot(spectrum[static_cast<std::size_t>(2 * k)], spectrum[static_cast<std::size_t>(2 * k + 1)]) / 1024.0f;
    };

    // Cutoff 10 with the default style and shape leaves harmonics 2 and 16 unchanged.
    expectNear(filtered("Frequency Filter", {{"cutoff", 10}}, Json::object()), source, 1e-5f, "cutoff 10");
    // Low pass at 4 harmonics, shape 0.5 (exponent 6.5): harmonic 16 falls by 4^6.5.
    const std::vector<float> low = filtered(5, {{"cutoff", 2}}, Json::object());
    EXPECT_NEAR(harmonic(low, 2), 0.5f, 1e-5f);
    EXPECT_NEAR(harmonic(low, 16), 0.5f * std::pow(0.25f, 6.5f), 1e-5f);
    // High pass at 16: harmonic 2 falls by 8^6.5.
    const std::vector<float> high = filtered("Frequency Filter", {{"cutoff", 4}}, {{"style", 2}});
    EXPECT_NEAR(harmonic(high, 16), 0.5f, 1e-5f);
    EXPECT_NEAR(harmonic(high, 2), 0.5f * std::pow(0.125f, 6.5f), 1e-5f);
    // Band pass around 16, shape 0 (sigma 2 octaves): harmonic 2 is 3 octaves off.
    const std::vector<float> band = filtered("Frequency Filter", {{"cutoff", 4}, {"shape", 0}}, {{"style", 1}});
    EXPECT_NEAR(harmonic(band, 16), 0.5f, 1e-5f);
    // exp(−½·(3/2)²) is the Gaussian weight three octaves from the centre with a sigma of 2.
    EXPECT_NEAR(harmonic(band, 2), 0.5f * std::exp(-0.5f * 9.0f / 4.0f), 1e-5f);
    // Any other style: a comb, 0.5 + 0.5·cos(k·π / 16 × 1) with shape 0.
    const std::vector<float> comb = filtered("Frequency Filter", {{"cutoff", 4}, {"shape", 0}}, {{"style", 1e300}});
    // With shape 0, the comb reaches zero at harmonic 16: 0.5 + 0.5·cos(π) = 0.
    EXPECT_NEAR(harmonic(comb, 16), 0.0f, 1e-5f);
    EXPECT_NEAR(harmonic(comb, 2), 0.5f * (0.5f + 0.5f * std::cos(std::numbers::pi_v<float> / 8)), 1e-5f);
}

TEST(VitalImport, FrequencyFilterNormalizesWhenAsked)
{
    const std::vector<float> quiet = sine(3, 0.25);
    // Counted as on: true, nonzero numbers including 0.5, "yes", padded upper-case TRUE, and the
    // texts "2" and "1e300". Not counted: "0.9", "no", empty text, null and an array.
    const struct {
        Json flag;
        bool on;
    } cases[] = {
        {true, true}, {false, false}, {1, true}, {0, false}, {0.5, true}, {"yes", true}, {" TRUE\n", true},
        {"2", true}, {"1e300", true}, {"0.9", false}, {"no", false}, {"", false}, {nullptr, false},
        {Json::array({1}), false},
    };
    for (const auto& c : cases) {
        const std::vector<float> w = frameOf(Json::array(
            {waveSource(quiet), component("Frequency Filter", {keyframe(0, {{"cutoff", 10}})}, {{"normalize", c.flag}})}));
        float peak = 0.0f;
        for (float v : w)
            peak = std::max(peak, std::fabs(v));
        // Normalising scales the peak to 1; otherwise the 0.25 sine passes unchanged at cutoff 10.
        EXPECT_NEAR(peak, c.on ? 1.0f : 0.25f, 1e-4f) << c.flag.dump();
    }
}

TEST(VitalImport, SlewLimiterLimitsTheSteps)
{
    // A square: +1 for the first half, −1 for the second.
    std::vector<float> square(kCycleLength, 1.0f);
    std::fill(square.begin() + 1024, square.end(), -1.0f);
    // run-rise 0.5: at most 2 / (0.5 · 2048) · 8 = 1/64 per sample each way.
    const std::vector<float> w = frameOf(Json::array(
        {waveSource(square),
         component("Slew Limiter", {keyframe(0, {{"slew_up_run_rise", 0.5}, {"slew_down_run_rise", 0.5}})})}));
    // The written pass starts where the first pass ended (at −1), so the cycle starts rising.
    EXPECT_FLOAT_EQ(w[0], -1.0f + 1.0f / 64.0f);
    // 128 steps of 1/64 from −1 reach +1 at sample 127.
    EXPECT_FLOAT_EQ(w[127], 1.0f);
    EXPECT_FLOAT_EQ(w[1024], 1.0f - 1.0f / 64.0f);
    // The fall from sample 1024 likewise lands on −1 after 128 steps, at 1151.
    EXPECT_FLOAT_EQ(w[1151], -1.0f);
    // Only the falls limited: the rise at the start is immediate.
    const std::vector<float> down = frameOf(
        Json::array({waveSource(square), component("Slew Limiter", {keyframe(0, {{"slew_down_run_rise", 0.5}})})}));
    EXPECT_EQ(down[0], 1.0f);
    // Seven falling steps, from sample 1024 to 1030.
    EXPECT_FLOAT_EQ(down[1030], 1.0f - 7.0f / 64.0f);
}

// The slew keys as current versions of the editor spell them act as the older spellings do.
TEST(VitalImport, SlewLimiterReadsBothKeySpellings)
{
    std::vector<float> square(kCycleLength, 1.0f);
    std::fill(square.begin() + 1024, square.end(), -1.0f);
    const auto slewed = [&](const char* up, const char* down) {
        return frameOf(Json::array({waveSource(square), component("Slew Limiter", {keyframe(0, {{up, 0.5}, {down, 0.25}})})}));
    };
    const std::vector<float> older = slewed("slew_up_run_rise", "slew_down_run_rise");
    // Makes sure the limiter acts, so the equality below is not trivial.
    ASSERT_NE(older, square);
    EXPECT_EQ(slewed("up_run_rise", "down_run_rise"), older);
}

TEST(VitalImport, TypesWithoutEffectChangeNothing)
{
    const std::vector<float> source = sine(2, 0.7);
    // Named types without an effect, wrong case, empty text, other numbers, booleans, null, arrays
    // and numeric text: none of them selects the folder, whose boost of 3 would change the wave.
    const Json types[] = {"Wave Warp", "Phase Shift", "Phase Modifier", "wave folder", "", 3, 8, 9, -1,
                          4294967303ull /* 2^32 + 7: does not fit, so not the Wave Folder */,
                          9223372036854775807ll, true, nullptr, Json::array({7}), "7"};
    for (const Json& type : types) {
        const std::vector<float> w =
            frameOf(Json::array({waveSource(source), component(type, {keyframe(0, {{"fold_boost", 3}})})}));
        EXPECT_EQ(w, source) << type.dump();
    }
    // A component without keyframes is skipped whatever its type.
    EXPECT_EQ(frameOf(Json::array({waveSource(source), component("Wave Folder", Json::array())})), source);
    EXPECT_EQ(frameOf(Json::array({waveSource(source), Json{{"type", "Wave Folder"}}})), source);
    EXPECT_EQ(frameOf(Json::array({waveSource(source), Json("Wave Folder")})), source);
    // A numeric type as a double is truncated: 7.9 is the Wave Folder.
    EXPECT_NE(frameOf(Json::array({waveSource(source), component(7.9, {keyframe(0)})})), source);
}

TEST(VitalImport, ReadsNumbersLeniently)
{
    const std::vector<float> source = sine(1, 0.5);
    const auto foldedWith = [&](Json boost) {
        return frameOf(Json::array({waveSource(source), component("Wave Folder", {keyframe(0, {{"fold_boost", boost}})})}))[512];
    };
    const float at = source[512];
    // Text reads as its leading number after any leading white space, including the no-break
    // space, and an incomplete exponent is dropped. A lone sign or point gives 0, booleans give 1
    // or 0, other kinds give 0, and text beyond the float range gives 0.
    const struct {
        Json boost;
        float gain;
    } cases[] = {
        {2, 2.0f}, {"2", 2.0f}, {" \u00A02.5e0x", 2.5f}, {"+.5", 0.5f}, {"-2.", -2.0f}, {"1e", 1.0f},
        {"1e+", 1.0f}, {".", 0.0f}, {"-", 0.0f}, {"abc", 0.0f}, {true, 1.0f}, {false, 0.0f},
        {nullptr, 0.0f}, {Json::array({3}), 0.0f}, {Json::object(), 0.0f}, {"1e999", 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(foldedWith(c.boost), std::sin(at * c.gain * 1.5707964f)) << c.boost.dump();
    // A number beyond the float range reads as infinity: sin(inf) is NaN, not a crash.
    EXPECT_TRUE(std::isnan(foldedWith(1e300)));
}

TEST(VitalImport, LargeObjectsAndTextsReadInLinearTime)
{
    // An object of 200,000 members and a long base-64 text: both read in one pass.
    std::string text = "{\"groups\": [{\"components\": [{\"type\": \"Wave Source\", \"keyframes\": [{";
    // Unused keys on a keyframe are skipped.
    for (int i = 0; i < 200000; ++i)
        text += "\"k" + std::to_string(i) + "\": 0, ";
    const std::vector<float> first = sine(1);
    std::vector<float> many(200000, 0.25f);
    std::copy(first.begin(), first.end(), many.begin());
    text += "\"wave_data\": \"" + waveData(many) + "\"}]}]}]}";
    // No time is measured; a quadratic reader would only make this run slow.
    const TableLoad result = loadText(text);
    ASSERT_EQ(result.error, TableFileError::none);
    // Only the first 2048 of the 200,000 floats form the cycle. With one keyframe, every frame,
    // frame 32 included, equals it.
    EXPECT_EQ(result.table->frames[32], first);
}
