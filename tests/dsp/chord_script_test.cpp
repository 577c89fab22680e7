// The chord scripts of the render_chords tool: what a script means, and clear errors (never
// a crash) for text that is not a script.
#include "chord_script.h"

#include <gtest/gtest.h>

#include <string>

using namespace zembrik::tools;

namespace {

// Checks that comment lines, blank lines, CRLF endings, leading spaces, tabs and trailing comments
// are all accepted, and that events keep the order they were written in.
TEST(ChordScript, EventsKeepTheirOrderAndDefaults)
{
    const ChordScriptResult parsed = parseChordScript("# a comment line\n"
                                                      "\n"
                                                      "0 on 60\r\n"
                                                      "  0.0\ton 64 0.25   # trailing comment\n"
                                                      "1.5 off 60\n"
                                                      "1.5 on 127 1\n"
                                                      "3 end\n"
                                                      "# only comments after the end\n");
    ASSERT_TRUE(parsed.script) << parsed.error;
    const ChordScript& script = *parsed.script;
    ASSERT_EQ(script.events.size(), 4u);
    // Lines without a velocity, off lines included, get 0.8. The two events at 0.0 keep their
    // written order.
    const ChordEvent want[] = {{0.0, true, 60, 0.8f}, {0.0, true, 64, 0.25f}, {1.5, false, 60, 0.8f}, {1.5, true, 127, 1.0f}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(script.events[i].seconds, want[i].seconds) << i;
        EXPECT_EQ(script.events[i].on, want[i].on) << i;
        EXPECT_EQ(script.events[i].note, want[i].note) << i;
        EXPECT_EQ(script.events[i].velocity, want[i].velocity) << i;
    }
    // The explicit end line sets endSeconds to 3; comment lines after it are allowed.
    EXPECT_EQ(script.endSeconds, 3.0);

    // Without an end the render runs on two seconds past the last event.
    const ChordScriptResult open = parseChordScript("0.5 on 60\n1 off 60");
    ASSERT_TRUE(open.script) << open.error;
    // The last event is at 1 s, plus two seconds gives 3.0. A final line with no newline is still
    // read.
    EXPECT_EQ(open.script->endSeconds, 3.0);
}

TEST(ChordScript, MalformedTextGivesTheLineAndTheReason)
{
    struct BadCase {
        std::string text;
        std::string error;
    };
    // Each case pins the exact message, including the line number counted from 1. "1e999"
    // overflows a double and is rejected like nan and inf, as not a time, before any range check.
    // Equal times are allowed, but a time earlier than the line before is not. A script one byte
    // over kMaxScriptBytes fails on size alone, even though it holds only newlines. An unprintable
    // byte, including an embedded NUL, shows as '?'.
    const BadCase cases[] = {
        {"", "the script plays no notes"},
        {"# nothing\n5 end\n", "the script plays no notes"},
        {"0 on 60\nsoon on 62\n", "line 2: expected a time in seconds, got 'soon'"},
        {"nan on 60\n", "line 1: expected a time in seconds, got 'nan'"},
        {"inf on 60\n", "line 1: expected a time in seconds, got 'inf'"},
        {"1e999 on 60\n", "line 1: expected a time in seconds, got '1e999'"},
        {"-1 on 60\n", "line 1: time '-1' is outside 0..600 s"},
        {"601 on 60\n", "line 1: time '601' is outside 0..600 s"},
        {"2 on 60\n1 off 60\n", "line 2: time '1' is earlier than the line before"},
        {"0\n", "line 1: expected 'on', 'off' or 'end' after the time"},
        {"0 press 60\n", "line 1: expected 'on', 'off' or 'end', got 'press'"},
        {"0 on\n", "line 1: expected '<seconds> on <note> [velocity]'"},
        {"0 on 60 0.5 9\n", "line 1: expected '<seconds> on <note> [velocity]'"},
        {"0 off 60 0.5\n", "line 1: expected '<seconds> off <note>'"},
        {"0 on 128\n", "line 1: expected a note 0..127, got '128'"},
        {"0 on -1\n", "line 1: expected a note 0..127, got '-1'"},
        {"0 on 60.5\n", "line 1: expected a note 0..127, got '60.5'"},
        {"0 on 99999999999999999999\n", "line 1: expected a note 0..127, got '99999999999999999999'"},
        {"0 on 60 1.5\n", "line 1: expected a velocity 0..1, got '1.5'"},
        {"0 on 60 nan\n", "line 1: expected a velocity 0..1, got 'nan'"},
        {"0 on 60\n1 end now\n", "line 2: 'end' takes nothing more"},
        {"0 on 60\n1 end\n2 off 60\n", "line 3: nothing may follow 'end'"},
        // Unprintable bytes and long tokens are quoted safely and cut short.
        {std::string("0 on \x01\xff\0x", 9) + "\n", "line 1: expected a note 0..127, got '???x'"},
        {"0 " + std::string(100, 'o') + " 60\n", "line 1: expected 'on', 'off' or 'end', got 'oooooooooooooooooooooooo...'"},
        {std::string(kMaxScriptBytes + 1, '\n'), "script larger than 1048576 bytes"},
    };
    // Each bad case must give both no script and exactly the expected text, so a crash or a
    // changed message fails the test.
    for (const BadCase& c : cases) {
        const ChordScriptResult parsed = parseChordScript(c.text);
        EXPECT_FALSE(parsed.script) << c.error;
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(ChordScript, BuiltInScriptsAndPresetsAreWhatTheirNamesSay)
{
    // Every built-in script must parse; the name and error are printed for any that does not.
    for (const NamedScript& named : kChordScripts) {
        const ChordScriptResult parsed = parseChordScript(named.text);
        EXPECT_TRUE(parsed.script) << named.name << ": " << parsed.error;
    }
    // These dereference without checking; the loop above has already reported any parse failure.
    const ChordScript change = *parseChordScript(kCMajorToFMajorScript).script;
    EXPECT_EQ(change.endSeconds, 6.0);
    EXPECT_EQ(change.events.size(), 12u);
    const ChordScript eight = *parseChordScript(kEightVoiceScript).script;
    EXPECT_EQ(eight.events.size(), 8u);

    // One preset for each built-in oscillator type.
    const struct {
        const char* name;
        int32_t voiceMode;
    } modes[] = {{"saw", 0}, {"fm", 1}, {"vowel", 2}, {"sub", 3}};
    // Each preset must select its oscillator type and make the engine the source.
    for (const auto& m : modes) {
        const std::optional<EngineParams> params = chordPresetParams(m.name, 48000.0);
        ASSERT_TRUE(params) << m.name;
        EXPECT_EQ(params->voiceMode, m.voiceMode) << m.name;
        EXPECT_EQ(params->engineIsSource, 1) << m.name;
        // At 120 beats per minute there are 2 beats per second, so each sample advances 2/48000 of
        // a beat.
        EXPECT_DOUBLE_EQ(params->beatIncrement, 2.0 / 48000.0) << "120 beats per minute";
    }
    const EngineParams saw = *chordPresetParams("saw", 44100.0);
    EXPECT_EQ(saw.sawCount, 9);
    EXPECT_GT(saw.pulse, 0.0f);
    EXPECT_GT(saw.sub, 0.0f);
    EXPECT_GT(saw.noise, 0.0f);
    EXPECT_EQ(chordPresetParams("fm", 44100.0)->fmStack, 3);
    // Preset names match case-sensitively, so "Saw" finds nothing; an unknown script name likewise
    // gives nothing.
    EXPECT_FALSE(chordPresetParams("Saw", 44100.0));
    EXPECT_FALSE(findChordScript("c-to-g"));
}

} // namespace
