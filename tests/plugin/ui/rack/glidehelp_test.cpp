// The glide help card on a processor whose instrument slot 0 holds the sine test instrument.
#include "processor/Zembrik2Processor.h"
#include "processor/rack/PitchProbe.h"
#include "plugin/processor/processor_fixture.h"
#include "plugin/processor/rack/rack_test_plugins.h"
#include "ui/rack/GlideHelp.h"
#include "ui/rack/SynthIsSource.h"

#include <gtest/gtest.h>

namespace {

using namespace zembrik2;
using zembrik2ui::GlideHelp;

// Members are built in declaration order, so the processor exists before `slot` binds to its first
// instrument slot and before the card takes the processor.
struct GlideHelpCard : ::testing::Test {
    Zembrik2Processor processor;
    InstrumentSlot& slot = *processor.rack.instrumentSlots[0];
    GlideHelp card{processor};

    void SetUp() override
    {
        juce::String error;
        // Loads the sine test instrument at 48 kHz with 512-sample blocks; the fixture stops on
        // any load error, since every later check needs an instrument in slot 0.
        slot.load(error, racktest::sineRef(), 48000.0, 512);
        ASSERT_TRUE(error.isEmpty()) << error;
        // A plain "source" value of 1 makes the hosted synth the source; a later test sets 0 to
        // make `synthIsSource` false.
        test::setPlain(processor, "source", 1.0f);
        card.setSize(520, 64);
    }

    // Writes the slot's glide result and bend range directly, without running a probe, then has
    // the card rebuild its texts from them.
    void showStatus(int glide, float range, bool retrying)
    {
        slot.glide = glide;
        slot.range = range;
        card.updateStatus(retrying);
    }
};

struct StatusCase {
    int glide;
    float range;
    bool retrying;
    const char* headline;
    const char* detail;
    // Expected status code: glide times 1000, plus the truncated range, plus 100000 while
    // retrying.
    int code;
};

const char* const learn = "Press CHECK to let Zembrik learn how it glides.";
const char* const smallRange = "In Rack Test Sine, set the pitch bend range to 48 (or its maximum), then press CHECK.";
const char* const noBend = "It plays your chords, without glides. Try another sound in it, then press CHECK.";
const char* const loading = "Some synths take a few seconds to load their sound: Zembrik listens again in a moment.";
const char* const pickSound = "Pick a sound in it, then press CHECK.";
const char* const useFx = "Add it with + > FX instead.";

TEST_F(GlideHelpCard, EachStatusHasItsTextsCodeAndVisibility)
{
    // Worked codes: glide 2 at range 2.9 gives 2000 + 2 = 2002, and glide 4 retrying at 48 gives
    // 100000 + 4000 + 48 = 104048. Glides 1 and 6 leave both texts empty, and only glide 4 changes
    // its text when retrying.
    const StatusCase cases[] = {
        {0, 48.0f, false, "RACK TEST SINE", learn, 48},
        {0, 48.0f, true, "RACK TEST SINE", learn, 100048},
        {1, 48.0f, false, "", "", 1048},
        {1, 12.0f, true, "", "", 101012},
        // The range is truncated, in the headline and in the code; the advice keeps the name
        // as the plug-in gives it.
        {2, 2.9f, false, "RACK TEST SINE BENDS ONLY 2 SEMITONES", smallRange, 2002},
        {2, 7.0f, true, "RACK TEST SINE BENDS ONLY 7 SEMITONES", smallRange, 102007},
        {3, 48.0f, false, "RACK TEST SINE DOES NOT FOLLOW PITCH BEND", noBend, 3048},
        {3, 48.0f, true, "RACK TEST SINE DOES NOT FOLLOW PITCH BEND", noBend, 103048},
        {4, 48.0f, false, "RACK TEST SINE MAKES NO SOUND YET", pickSound, 4048},
        {4, 48.0f, true, "RACK TEST SINE IS GETTING READY", loading, 104048},
        {5, 48.0f, false, "RACK TEST SINE IS AN EFFECT, NOT A SYNTH", useFx, 5048},
        {5, 48.0f, true, "RACK TEST SINE IS AN EFFECT, NOT A SYNTH", useFx, 105048},
        {6, 48.0f, false, "", "", 6048},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "glide " << c.glide << (c.retrying ? ", retrying" : ""));
        showStatus(c.glide, c.range, c.retrying);
        EXPECT_EQ(card.headline, c.headline);
        EXPECT_EQ(card.detail, c.detail);
        EXPECT_EQ(card.statusCode, c.code);
        // No row here dismisses the card, so visibility follows the headline alone.
        EXPECT_EQ(card.isVisible(), juce::String(c.headline).isNotEmpty());
    }
}

TEST_F(GlideHelpCard, NothingToSayWhileTheEngineIsTheSource)
{
    showStatus(3, 48.0f, false);
    ASSERT_TRUE(card.isVisible());

    test::setPlain(processor, "source", 0.0f);
    EXPECT_FALSE(zembrik2ui::synthIsSource(processor));
    card.updateStatus(false);
    EXPECT_EQ(card.headline, "");
    EXPECT_EQ(card.detail, "");
    // With the engine as source, the code is the glide-1 code for range 48, whatever glide the
    // slot holds.
    EXPECT_EQ(card.statusCode, 1048);
    EXPECT_FALSE(card.isVisible());
}

TEST_F(GlideHelpCard, NothingToSayWithoutAnInstrument)
{
    showStatus(3, 48.0f, false);
    ASSERT_TRUE(card.isVisible());

    slot.unload();
    // Unloading may reset the glide, so it is set back to 3 to leave the missing instrument as the
    // only change.
    slot.glide = 3;
    EXPECT_FALSE(zembrik2ui::synthIsSource(processor));
    card.updateStatus(false);
    EXPECT_EQ(card.headline, "");
    EXPECT_FALSE(card.isVisible());
}

TEST_F(GlideHelpCard, HideLastsUntilWhatTheCardSaysChanges)
{
    showStatus(3, 48.0f, false);
    // Hiding stores the code shown at that moment; the card stays hidden while the status code
    // equals it.
    card.hideButton.onClick();
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(card.dismissedCode, 3048);

    for (int tick = 0; tick < 3; ++tick) {
        card.updateStatus(false);
        EXPECT_FALSE(card.isVisible()) << "refresh " << tick;
    }

    // Range 24 gives code 3024, not the dismissed 3048, so the card shows again.
    showStatus(3, 24.0f, false); // another bend range is another message
    EXPECT_TRUE(card.isVisible());
}

TEST_F(GlideHelpCard, ADismissedRetryShowsAgainWhenTheRetriesStop)
{
    showStatus(4, 48.0f, true);
    EXPECT_EQ(card.headline, "RACK TEST SINE IS GETTING READY");
    card.hideButton.onClick();
    card.updateStatus(true);
    EXPECT_FALSE(card.isVisible());

    // Without retrying, the code drops to 4048, which differs from the dismissed 104048, so the
    // card reappears with the no-sound text.
    card.updateStatus(false);
    EXPECT_EQ(card.headline, "RACK TEST SINE MAKES NO SOUND YET");
    EXPECT_TRUE(card.isVisible());
}

TEST_F(GlideHelpCard, CheckListensAgainAndClearsTheDismissal)
{
    int changes = 0;
    // Counts the card's change notifications, so the test can check that each CHECK press sends
    // exactly one.
    card.onChange = [&] { ++changes; };
    showStatus(0, 48.0f, false);
    card.hideButton.onClick();
    ASSERT_FALSE(card.isVisible());

    // A synth stuck at two semitones: the probe finds it and the card says so.
    racktest::configureSine(*slot.instances.front(), racktest::SineMode::perChannel, 2);
    // CHECK runs the probe at once, so `slot.glide` already holds its result on the next line, and
    // it resets `dismissedCode` to -1.
    card.checkButton.onClick();
    EXPECT_EQ(slot.glide, glideSmallRange);
    EXPECT_EQ(card.dismissedCode, -1);
    EXPECT_EQ(card.headline, "RACK TEST SINE BENDS ONLY 2 SEMITONES");
    EXPECT_EQ(card.statusCode, 2002);
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(changes, 1);

    // Set to the full range, the synth glides: nothing left to say.
    racktest::configureSine(*slot.instances.front(), racktest::SineMode::perChannel, 48);
    card.checkButton.onClick();
    // A full-range result, like the glide-1 rows above, leaves nothing to say, so the card hides
    // without a dismissal.
    EXPECT_EQ(slot.glide, glideFullRange);
    EXPECT_EQ(card.headline, "");
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(changes, 2);
}

} // namespace
