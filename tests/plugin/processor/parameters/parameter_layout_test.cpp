// The parameter set as the host sees it: order, ranges, defaults and texts.
#include "processor/parameters/ParameterText.h"
#include "processor/Zembrik2Processor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using zembrik2::Zembrik2Processor;

// One parameter's expected shape. `skew` is the range's skew; where a `centre` is given (above
// -1e9) that value also sits at the middle of the travel. Choices, ints and bools use skew 1.
enum class Kind { number, whole, toggle, choice };

struct Row {
    std::string id;
    std::string name;
    Kind kind;
    float start;
    // Each row's position in the full list is the position its parameter must have in
    // processor.getParameters(), because rows are compared with the hosted parameters index by
    // index.
    float end;
    // The default is given in plain units; the test converts the parameter's normalised default
    // back with convertFrom0to1 before comparing.
    float defaultValue;
    float skew = 1.0f;
    // Left at the sentinel, which equals `none` below, no mid-travel check is made; rows such as
    // output or osc Speed set a skew but keep this default.
    float centre = -1e10f;
};

constexpr float none = -1e10f;

// The first stretch of 37 rows, from key to source, in host order.
std::vector<Row> instrumentRows()
{
    // Example for glide: over 0..10 with skew 0.326916, the centre 1.2 maps to (1.2 /
    // 10)^0.326916, about 0.5. The sound row's 0..23 gives 24 choices, which the second test
    // matches against the factory catalogue.
    return {
        {"key", "Key", Kind::choice, 0, 11, 0},
        {"minor", "Minor", Kind::toggle, 0, 1, 0},
        {"octave", "Octave", Kind::whole, -2, 2, 0},
        {"glide", "Glide", Kind::number, 0, 10, 0, 0.326916f, 1.2f},
        {"zembrik", "Move Time", Kind::number, 0, 8, 2.5f, 0.595922f, 2.5f},
        {"wash", "Wash", Kind::number, 0, 100, 0},
        {"detune", "Detune", Kind::number, 0, 80, 24},
        {"space", "Space", Kind::number, 0, 1, 0},
        {"tone", "Low-Pass", Kind::number, 60, 20000, 20000, 0.263746f, 1500},
        {"width", "Width", Kind::number, 0, 2, 1},
        {"release", "Release", Kind::number, 0.05f, 6, 1, 0.377802f, 1},
        {"move", "Move", Kind::choice, 0, 4, 0},
        {"oneFinger", "One Finger", Kind::toggle, 0, 1, 0},
        {"arpOn", "Arp", Kind::toggle, 0, 1, 0},
        {"arpPattern", "Arp Order", Kind::choice, 0, 4, 0},
        {"arpRate", "Arp Rate", Kind::choice, 0, 9, 3},
        {"arpSync", "Arp Sync", Kind::toggle, 0, 1, 1},
        {"arpSpeed", "Arp Speed", Kind::number, 0.9f, 50, 8, 0.279172f, 5},
        {"arpGate", "Arp Gate", Kind::number, 0.1f, 1, 0.6f},
        {"sub", "Sub", Kind::number, 0, 1, 0},
        {"attack", "Attack", Kind::number, 0.001f, 5, 0.001f, 0.274185f, 0.4f},
        {"vibrato", "Vibrato", Kind::number, 0, 1, 0},
        {"vibRate", "Vibrato Rate", Kind::number, 0.5f, 12, 5.5f, 0.832200f, 5.5f},
        {"chorus", "Chorus", Kind::number, 0, 1, 0},
        {"chorusDepth", "Chorus Depth", Kind::number, 0, 1, 0.5f},
        {"chorusRate", "Chorus Rate", Kind::number, 0.05f, 5, 0.5f, 0.315465f, 0.6f},
        {"delayMix", "Delay", Kind::number, 0, 1, 0},
        {"delayTime", "Delay Time", Kind::choice, 0, 9, 5},
        {"delayFeedback", "Feedback", Kind::number, 0, 0.9f, 0.35f},
        {"delayPingPong", "Ping-Pong", Kind::number, 0, 1, 1},
        {"delayTone", "Delay Tone", Kind::number, 500, 18000, 5000, 0.430677f, 4000},
        {"spaceSize", "Size", Kind::number, 0, 1, 0.5f},
        {"preDelay", "Pre-Delay", Kind::number, 0, 0.25f, 0.02f},
        {"sound", "Sound", Kind::choice, 0, 23, 0},
        {"glideCurve", "Glide Curve", Kind::number, 0, 1, 0.5f},
        {"glideCascade", "Glide Cascade", Kind::number, 0, 1, 0},
        {"source", "Source", Kind::choice, 0, 1, 0},
    };
}

std::vector<Row> oscillatorRows(int n)
{
    // Only the suffix of each id and name is held here; the loop below prefixes them for
    // oscillator n, giving 19 rows per oscillator.
    const std::vector<Row> suffixes{
        {"On", "On", Kind::toggle, 0, 1, 0},
        {"Motion", "Motion", Kind::number, 0, 1, 0},
        {"Speed", "Speed", Kind::number, 0.02f, 8, 0.4f, 0.4f},
        {"Frame", "Frame", Kind::number, 0, 1, 0},
        {"Level", "Level", Kind::number, 0, 1, 0.8f},
        {"Pan", "Pan", Kind::number, -1, 1, 0},
        {"Semi", "Pitch", Kind::whole, -48, 48, 0},
        {"Fine", "Fine", Kind::number, -100, 100, 0},
        {"Unison", "Unison", Kind::whole, 1, 16, 1},
        {"Detune", "Detune", Kind::number, 0, 1, 0.2f},
        {"Blend", "Blend", Kind::number, 0, 1, 0.7f},
        {"Stereo", "Stereo", Kind::number, 0, 1, 0.5f},
        {"Phase", "Phase", Kind::number, 0, 1, 0},
        {"Random", "Random Phase", Kind::number, 0, 1, 1},
        {"Warp", "Warp", Kind::choice, 0, 6, 0},
        {"WarpAmt", "Warp Amount", Kind::number, 0, 1, 0},
        {"Morph", "Morph", Kind::choice, 0, 7, 0},
        {"MorphAmt", "Morph Amount", Kind::number, 0, 1, 0},
        {"Route", "Route", Kind::choice, 0, 1, 0},
    };
    std::vector<Row> rows;
    // Each row is taken by value, so the prefixing changes the copy and the suffix list stays as
    // written for every call.
    for (Row r : suffixes) {
        // For n = 2 and the Semi row this gives the id "osc2Semi" and the name "OSC 2 Pitch", as
        // checked in the second test.
        r.id = "osc" + std::to_string(n) + r.id;
        r.name = "OSC " + std::to_string(n) + " " + r.name;
        rows.push_back(r);
    }
    return rows;
}

std::vector<Row> closingRows()
{
    // The last 11 rows, after the three oscillators: indices 94 to 104 of the hosted list.
    return {
        {"output", "Output", Kind::number, -60, 0, 0, 2.2f},
        {"nvNote", "Note Vibrato Note", Kind::choice, 0, 5, 5},
        {"nvDepth", "Note Vibrato Depth", Kind::number, 0, 100, 0, 0.6f},
        {"nvRate", "Note Vibrato Rate", Kind::number, 0.5f, 12, 5.5f, 0.6f},
        {"nvStart", "Note Vibrato Start", Kind::number, 0, 6, 0.5f, 0.6f},
        {"nvEnd", "Note Vibrato End", Kind::number, 0.1f, 8, 8, 0.6f},
        {"nlNote", "Note Volume Note", Kind::choice, 0, 5, 3},
        {"nlDepth", "Note Volume Depth", Kind::number, 0, 1, 0},
        {"nlRate", "Note Volume Rate", Kind::choice, 0, 6, 4},
        {"nlStart", "Note Volume Start", Kind::number, 0, 6, 0, 0.6f},
        {"nlEnd", "Note Volume End", Kind::number, 0.1f, 8, 8, 0.6f},
    };
}

// Builds the expected list in host order, 37 instrument rows, then 19 rows for each of oscillators
// 1 to 3, then 11 closing rows, and checks every hosted parameter against its row.
TEST(ParameterLayout, HoldsEveryParameterInOrderWithItsRangeAndDefault)
{
    std::vector<Row> rows = instrumentRows();
    for (int n = 1; n <= 3; ++n)
        for (const Row& r : oscillatorRows(n))
            rows.push_back(r);
    for (const Row& r : closingRows())
        rows.push_back(r);
    // Checking the table's own size first means a dropped row fails here instead of showing up as
    // every later id shifted by one.
    ASSERT_EQ(rows.size(), 105u);

    Zembrik2Processor processor;
    const auto& hosted = processor.getParameters();
    // getParameters() returns a JUCE array whose size is an int, hence the signed literal.
    ASSERT_EQ(hosted.size(), 105);
    // Row i is paired with hosted parameter i, so a parameter inserted or moved in the processor
    // fails the id check for it and for every parameter after it.
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.id);
        // A failed cast ends the whole test through ASSERT_NE, since the remaining checks need a
        // ranged parameter.
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(hosted[static_cast<int>(i)]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), juce::String(row.id));
        EXPECT_EQ(p->getName(100), juce::String(row.name));
        EXPECT_EQ(p->getVersionHint(), 1);
        EXPECT_TRUE(p->isAutomatable());
        EXPECT_FALSE(p->isMetaParameter());
        EXPECT_FALSE(p->isOrientationInverted());
        EXPECT_EQ(p->getLabel(), "");
        EXPECT_EQ(p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // The row's Kind picks which JUCE parameter class must be behind the hosted parameter.
        switch (row.kind) {
        case Kind::number: EXPECT_NE(dynamic_cast<juce::AudioParameterFloat*>(p), nullptr); break;
        case Kind::whole: EXPECT_NE(dynamic_cast<juce::AudioParameterInt*>(p), nullptr); break;
        case Kind::toggle: EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(p), nullptr); break;
        case Kind::choice: EXPECT_NE(dynamic_cast<juce::AudioParameterChoice*>(p), nullptr); break;
        }
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, row.start);
        EXPECT_FLOAT_EQ(range.end, row.end);
        // The tolerance grows with the range end. For tone, ending at 20000, it is 1e-5 * 20001,
        // about 0.2 Hz.
        EXPECT_NEAR(p->convertFrom0to1(p->getDefaultValue()), row.defaultValue, 1e-5f * (1 + std::abs(row.end)));
        // Interval, one-sided skew and the skew value are checked only for number rows.
        if (row.kind == Kind::number) {
            EXPECT_EQ(range.interval, 0.0f);
            EXPECT_FALSE(range.symmetricSkew);
            EXPECT_NEAR(range.skew, row.skew, 1e-6f);
        }
        // Example for tone: over 60..20000 with skew 0.263746, 1500 maps to (1440 /
        // 19940)^0.263746, about 0.5.
        if (row.centre != none) {
            EXPECT_NEAR(range.convertTo0to1(row.centre), 0.5f, 1e-5f);
        }
    }
}

// Spot-checks names by id, compares each choice list joined with commas, and requires the sound
// choices to match the factory catalogue in order and count.
TEST(ParameterLayout, NamesChoicesAndTheSoundList)
{
    Zembrik2Processor processor;
    auto name = [&](const char* id) { return processor.parameters.getParameter(id)->getName(100); };
    EXPECT_EQ(name("zembrik"), "Move Time");
    EXPECT_EQ(name("tone"), "Low-Pass");
    EXPECT_EQ(name("osc2Semi"), "OSC 2 Pitch");
    EXPECT_EQ(name("osc3Random"), "OSC 3 Random Phase");
    EXPECT_EQ(name("nlEnd"), "Note Volume End");

    auto choices = [&](const char* id) {
        return dynamic_cast<juce::AudioParameterChoice*>(processor.parameters.getParameter(id))->choices;
    };
    const std::vector<std::pair<const char*, const char*>> choiceLists{
        {"key", "C,Db,D,Eb,E,F,F#,G,Ab,A,Bb,B"},
        {"move", "Normal,Eclipse,Sky,Riser,Fold"},
        {"arpPattern", "Up,Down,Up-Down,Converge,Random"},
        {"arpRate", "1/4,1/8,1/8T,1/16,1/16T,1/32,1/32T,1/64,1/64T,1/128"},
        {"delayTime", "1/32,1/16,1/16D,1/8T,1/8,1/8D,1/4T,1/4,1/4D,1/2"},
        {"source", "Zembrik,Plugin"},
        {"osc1Warp", "Off,Bend,Sync,Formant,Pulse Width,Squeeze,Quantize"},
        {"osc3Warp", "Off,Bend,Sync,Formant,Pulse Width,Squeeze,Quantize"},
        {"osc2Morph", "Off,Low Pass,High Pass,Form Scale,Stretch,Smear,Random Amps,Disperse"},
        {"osc1Route", "Filter,Direct"},
        {"osc3Route", "Filter,Direct"},
        {"nvNote", "ALL,LOW,2ND,3RD,4TH,TOP"},
        {"nlNote", "ALL,LOW,2ND,3RD,4TH,TOP"},
        {"nlRate", "1/2,1/4,1/8,1/8T,1/16,1/16T,1/32"},
    };
    // Joining with commas compares both the entries and their order. The 12 keys match key's range
    // of 0 to 11.
    for (const auto& [id, list] : choiceLists)
        EXPECT_EQ(choices(id).joinIntoString(","), list) << id;
    // The sound choices must carry the same names as buildFactorySounds, in the same order and
    // count.
    const auto sounds = choices("sound");
    const auto& catalogue = zembrik2::buildFactorySounds();
    ASSERT_EQ(sounds.size(), static_cast<int>(catalogue.size()));
    for (int i = 0; i < sounds.size(); ++i)
        EXPECT_EQ(sounds[i], catalogue[static_cast<size_t>(i)].name);
    EXPECT_EQ(processor.parameters.state.getType().toString(), "Zembrik2");
}

// Each ParameterId carries a text and an index. Both must name the same hosted parameter, and
// parameterValues() must give back the same pointer that getRawParameterValue returns for that id.
TEST(ParameterLayout, IdsNamedInCodeReachTheirParametersValues)
{
    // Ids at the edges of the three stretches, and the oscillators' ids with their numbers.
    constexpr zembrik2::ParameterId ids[] = {"key",    "source",   "osc1On", "osc1Route", "osc2On", "osc2Semi",
                                             "osc3On", "osc3Route", "output", "oneFinger", "nvNote", "nlEnd"};
    Zembrik2Processor processor;
    const auto& hosted = processor.getParameters();
    for (const zembrik2::ParameterId& id : ids) {
        SCOPED_TRACE(id.text);
        ASSERT_GE(id.index, 0);
        // The index is bounds-checked before it is used to index hosted below.
        ASSERT_LT(id.index, hosted.size());
        EXPECT_EQ(dynamic_cast<juce::RangedAudioParameter*>(hosted[id.index])->getParameterID(), id.text);
        EXPECT_EQ(processor.parameterValues()[id].value, processor.parameters.getRawParameterValue(id.text));
    }
    // parameterValues().values is ordered like the hosted list, so entry i must be the raw value
    // of hosted parameter i.
    for (int i = 0; i < hosted.size(); ++i) {
        const juce::String id = dynamic_cast<juce::RangedAudioParameter*>(hosted[i])->getParameterID();
        EXPECT_EQ(processor.parameterValues().values[static_cast<size_t>(i)].value,
                  processor.parameters.getRawParameterValue(id))
            << id;
    }
}

TEST(ParameterText, EveryExampleReads)
{
    using namespace zembrik2;
    using Text = juce::String (*)(float, int);
    struct Case {
        // Every function listed must have the plain signature juce::String(float, int), matching
        // the Text pointer type.
        Text function;
        float value;
        const char* text;
    };
    const std::vector<Case> cases{
        {timeText, 0.25f, "250 ms"},         {timeText, 2.5f, "2.50 s"},          {timeText, 0.9996f, "1000 ms"},
        {timeText, 0.999f, "999 ms"},        {timeText, 1.0f, "1.00 s"},          {millisecondsText, 0.02f, "20 ms"},
        {centsText, 24, "24 ct"},            {centsText, -12.4f, "-12 ct"},       {percentText, 0.35f, "35 %"},
        {percentText, 2, "200 %"},           {percentText, 0.125f, "12 %"},       {frequencyText, 440, "440 Hz"},
        {frequencyText, 20000, "20.0 kHz"},  {frequencyText, 999.5f, "1000 Hz"},  {frequencyText, 999, "999 Hz"},
        {frequencyText, 1000, "1.0 kHz"},    {stepsPerSecondText, 8, "8.00 /s"},  {stepsPerSecondText, 12.5f, "12.5 /s"},
        {stepsPerSecondText, 9.99f, "9.99 /s"}, {stepsPerSecondText, 10, "10.0 /s"},
        {glideCurveText, 0.5f, "SMOOTH"},    {glideCurveText, 0.3f, "FAST 40 %"}, {glideCurveText, 1, "SLOW 100 %"},
        {glideCurveText, 0.48f, "SMOOTH"},   {glideCurveText, 0.53f, "SMOOTH"},   {glideCurveText, 0.47f, "FAST 6 %"},
        {glideCurveText, 0.54f, "SLOW 8 %"}, {glideCurveText, 0, "FAST 100 %"},   {panText, 0, "C"},
        {panText, -0.35f, "L 35"},           {panText, 1, "R 100"},               {panText, -0.004f, "C"},
        {panText, -0.005f, "L 0"},           {panText, -0.006f, "L 1"},           {degreesText, 0.25f, "90\xc2\xb0"},
        {degreesText, 1, "360\xc2\xb0"},     {decibelText, -60, "-\xe2\x88\x9e dB"},
        {decibelText, -59.95f, "-\xe2\x88\x9e dB"}, {decibelText, -59.9f, "-60 dB"}, {decibelText, -3.5f, "-3.5 dB"},
        {decibelText, 0, "0.0 dB"},          {decibelText, -12, "-12 dB"},        {decibelText, -23.45f, "-23 dB"},
        {decibelText, -9.95f, "-10 dB"},     {decibelText, -9.94f, "-9.9 dB"},    {endTimeText, 8, "NEVER"},
        {endTimeText, 2, "2.0 s"},           {endTimeText, 7.94f, "7.9 s"},       {endTimeText, 7.95f, "NEVER"},
        {depthCentsText, 0.3f, "OFF"},       {depthCentsText, 25, "25 ct"},       {depthCentsText, 0.49f, "OFF"},
        {depthCentsText, 0.5f, "0 ct"},      {depthCentsText, 1.5f, "2 ct"},      {depthPercentText, 0.004f, "OFF"},
        {depthPercentText, 0.5f, "50%"},     {depthPercentText, 0.0049f, "OFF"},  {depthPercentText, 0.005f, "0%"},
        {depthPercentText, 0.015f, "2%"},    {depthPercentText, 0.025f, "2%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.function(c.value, 0), juce::String(juce::CharPointer_UTF8(c.text))) << c.text << " from " << c.value;

    // fixedText builds a text function from a suffix and a count of decimals; 0.25 with 2 decimals
    // reads "0.25 st".
    EXPECT_EQ(fixedText(" st", 2)(0.25f, 0), "0.25 st");
    EXPECT_EQ(fixedText(" Hz", 1)(5.5f, 3), "5.5 Hz"); // the length is ignored
}

// Checks that each parameter formats through its own text function: the values and texts repeat
// the examples above, reached through the parameter. For instance, vibrato's "0.25 st" comes from
// fixedText with 2 decimals, and key 9 reads "A", the tenth choice.
TEST(ParameterText, EachParameterCarriesItsFunction)
{
    struct Case {
        const char* id;
        float value;
        const char* text;
    };
    const std::vector<Case> cases{
        {"glide", 2.5f, "2.50 s"},          {"zembrik", 0.25f, "250 ms"},     {"wash", 24, "24 ct"},
        {"space", 0.35f, "35 %"},           {"tone", 440, "440 Hz"},          {"release", 2.5f, "2.50 s"},
        {"arpSpeed", 12.5f, "12.5 /s"},     {"vibrato", 0.25f, "0.25 st"},    {"vibRate", 5.5f, "5.5 Hz"},
        {"chorusRate", 0.5f, "0.50 Hz"},    {"delayTone", 5000, "5.0 kHz"},   {"preDelay", 0.02f, "20 ms"},
        {"glideCurve", 0.3f, "FAST 40 %"},  {"osc3Speed", 0.4f, "0.40 Hz"},   {"osc2Pan", -0.35f, "L 35"},
        {"osc1Fine", 24, "24 ct"},          {"osc1Phase", 0.25f, "90\xc2\xb0"}, {"output", -12, "-12 dB"},
        {"output", -60, "-\xe2\x88\x9e dB"}, {"nvDepth", 25, "25 ct"},      {"nvRate", 5.5f, "5.5 Hz"},
        {"nvStart", 0.5f, "0.5 s"},         {"nvEnd", 8, "NEVER"},            {"nlDepth", 0.5f, "50%"},
        {"nlStart", 2, "2.0 s"},            {"nlEnd", 2, "2.0 s"},            {"key", 9, "A"},
        {"octave", -2, "-2"},              {"detune", 24, "24 ct"},          {"width", 1.5f, "150 %"},
        {"arpGate", 0.6f, "60 %"},          {"sub", 0.35f, "35 %"},           {"attack", 0.25f, "250 ms"},
        {"chorus", 0.5f, "50 %"},           {"chorusDepth", 0.125f, "12 %"},  {"delayMix", 0.35f, "35 %"},
        {"delayFeedback", 0.35f, "35 %"},   {"delayPingPong", 1, "100 %"},    {"spaceSize", 0.5f, "50 %"},
        {"glideCascade", 0.25f, "25 %"},    {"osc1Motion", 0.35f, "35 %"},    {"osc2Frame", 0.5f, "50 %"},
        {"osc3Level", 0.8f, "80 %"},        {"osc1Detune", 0.2f, "20 %"},     {"osc2Blend", 0.7f, "70 %"},
        {"osc3Stereo", 0.5f, "50 %"},       {"osc1Random", 1, "100 %"},       {"osc2WarpAmt", 0.25f, "25 %"},
        {"osc3MorphAmt", 0.75f, "75 %"},    {"osc3Semi", -12, "-12"},         {"osc2Unison", 7, "7"},
        {"minor", 1, "On"},                 {"nlRate", 4, "1/16"},
    };
    zembrik2::Zembrik2Processor processor;
    for (const Case& c : cases) {
        auto* p = processor.parameters.getParameter(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        // getText takes a normalised value, so each plain value is first converted through the
        // parameter's own range, skew included, as with tone at 440 Hz.
        EXPECT_EQ(p->getText(p->convertTo0to1(c.value), 0), juce::String(juce::CharPointer_UTF8(c.text))) << c.id;
    }
}

} // namespace
