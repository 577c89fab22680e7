// The computer-key layer on an injected layout and key state: the characters of the number
// row on three layouts, which key press asks for which pad, the order pads are released in,
// when keys may play at all, and which other keys the plug-in leaves to its host.
#include "plugin/ui/editor/keys_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace keys_test;
using namespace zembrik2ui;

// padCharacters reads scan codes 2..8 through the layout. The blank layout types nothing there,
// and the spaces layout types a blank at scan code 4. Both are expected to give the digits 1..7,
// the same row as US and German.
TEST(ComputerKeys, NumberRowCharactersFollowTheLayout)
{
    auto us = usKeyboard();
    auto german = germanKeyboard();
    auto french = frenchKeyboard();
    FakeKeyboard blank;          // a layout that types nothing on the row
    auto spaces = usKeyboard();  // or types blanks there
    spaces.layout[4] = ' ';

    const PadCharacters digits{'1', '2', '3', '4', '5', '6', '7'};
    EXPECT_EQ(padCharacters(us), digits);
    EXPECT_EQ(padCharacters(german), digits);
    EXPECT_EQ(padCharacters(blank), digits);
    // For French, the accented letters 0xE9 and 0xE8 are expected as 0xC9 and 0xC8, the same
    // capital form keyCharacterForm gives. The symbols pass unchanged.
    EXPECT_EQ(padCharacters(spaces), digits);
    // French: the unshifted characters, letters in capital form.
    EXPECT_EQ(padCharacters(french), (PadCharacters{'&', 0xC9, '"', '\'', '(', '-', 0xC8}));
}

// Only letters change case. 0xF7 sits among the accented lowercase letters but is a sign, so it
// stays. 0xDF has no one-character capital, so it stays too.
TEST(ComputerKeys, CharacterFormIgnoresCaseOfLatinLetters)
{
    EXPECT_EQ(keyCharacterForm('q'), juce::juce_wchar('Q'));
    EXPECT_EQ(keyCharacterForm('Q'), juce::juce_wchar('Q'));
    EXPECT_EQ(keyCharacterForm(0xE9), juce::juce_wchar(0xC9)); // é
    EXPECT_EQ(keyCharacterForm(0xFC), juce::juce_wchar(0xDC)); // ü
    EXPECT_EQ(keyCharacterForm(0xF7), juce::juce_wchar(0xF7)); // ÷ is no letter
    EXPECT_EQ(keyCharacterForm(0xDF), juce::juce_wchar(0xDF)); // ß stays
    EXPECT_EQ(keyCharacterForm('&'), juce::juce_wchar('&'));
}

// A pad is found from the key code or the typed text, compared in capital form against the row.
// With shift, US key '1' types '!' and still finds pad 0 through its key code. French shift+é
// types '2', which the French row lacks, so pad 1 is found through key code 0xC9. Any ctrl or alt
// press gives -1, as does '8', past the seven pads.
TEST(ComputerKeys, KeyPressesAskForPads)
{
    auto us = usKeyboard();
    auto fr = frenchKeyboard();
    const auto usChars = padCharacters(us);
    const auto frChars = padCharacters(fr);
    const juce::ModifierKeys none, shift(juce::ModifierKeys::shiftModifier),
        ctrl(juce::ModifierKeys::ctrlModifier), alt(juce::ModifierKeys::altModifier);

    // The characters member is a reference. It points at usChars or frChars, which are declared
    // above the array and outlive every case.
    struct Case {
        const char* what;
        const PadCharacters& characters;
        juce::KeyPress key;
        int pad;
    };
    const Case cases[]{
        {"US 1", usChars, juce::KeyPress('1', none, '1'), 0},
        {"US 7", usChars, juce::KeyPress('7', none, '7'), 6},
        {"US 8 is no pad", usChars, juce::KeyPress('8', none, '8'), -1},
        {"US shift+1 types ! on the pad's key", usChars, juce::KeyPress('1', shift, '!'), 0},
        {"ctrl+1 plays nothing", usChars, juce::KeyPress('1', ctrl, 0), -1},
        {"alt+3 plays nothing", usChars, juce::KeyPress('3', alt, '3'), -1},
        {"a letter", usChars, juce::KeyPress('A', none, 'a'), -1},
        {"French &", frChars, juce::KeyPress('&', none, '&'), 0},
        {"French é", frChars, juce::KeyPress(0xE9, none, 0xE9), 1},
        {"French é reported in capitals", frChars, juce::KeyPress(0xC9, none, 0xE9), 1},
        {"French shift+é types 2", frChars, juce::KeyPress(0xC9, shift, '2'), 1},
        {"French è", frChars, juce::KeyPress(0xE8, none, 0xE8), 6},
        {"French ctrl+é", frChars, juce::KeyPress(0xE9, ctrl, 0), -1},
    };
    // The what text is streamed into the failure message so a failing row names itself.
    for (const auto& c : cases)
        EXPECT_EQ(padForKey(c.key, c.characters), c.pad) << c.what;
}

// The mask is built by scan code position, whatever the key types: scan code 2+i sets bit i.
// Holding 3 sets bit 1 and holding 6 sets bit 4, giving 0b10010. Scan code 9 is past the seven
// pads, and 0x1E is not on the row, so neither adds a bit.
TEST(ComputerKeys, NumberKeyMaskReadsTheRowByPosition)
{
    auto fr = frenchKeyboard();
    EXPECT_EQ(numberKeyMask(fr.keysDown()), 0u);
    fr.hold(3);   // the key of pad 1
    fr.hold(6);   // pad 4
    fr.hold(9);   // 8: no pad
    fr.hold(0x1E);
    EXPECT_EQ(numberKeyMask(fr.keysDown()), 0b10010u);
}

// press writes the pad and time into the two atomics. release drops every held pad whose key is
// up, then asks for the newest pad still held, or -1 when none is held.
TEST(ComputerKeys, ReleasingReturnsToTheNewestPadStillHeld)
{
    auto keyboard = usKeyboard();
    const auto characters = padCharacters(keyboard);
    PadRequests requests;
    HeldPadKeys pads;

    // Hold 2 and 5, release 5: pad 1 sounds again; release 2: nothing.
    keyboard.hold(3);
    pads.press(1, requests.target(), 100);
    keyboard.hold(6);
    pads.press(4, requests.target(), 200);
    EXPECT_EQ(requests.padRequest.load(), 4);
    EXPECT_EQ(requests.lastPadKeyTime.load(), 200u);

    // Both keys are still down, so release keeps both pads and leaves the request at pad 4.
    pads.release(keyboard, characters, requests.target());
    EXPECT_EQ(requests.padRequest.load(), 4) << "nothing released yet";

    keyboard.lift(6);
    pads.release(keyboard, characters, requests.target());
    EXPECT_EQ(pads.held, std::vector<int>{1});
    EXPECT_EQ(requests.padRequest.load(), 1);

    keyboard.lift(3);
    pads.release(keyboard, characters, requests.target());
    EXPECT_TRUE(pads.held.empty());
    EXPECT_EQ(requests.padRequest.load(), -1);

    // Releasing a pad in the middle keeps the order of the others.
    for (int pad : {0, 1, 2}) {
        keyboard.hold(2 + pad);
        pads.press(pad, requests.target(), 300);
    }
    keyboard.lift(3);
    pads.release(keyboard, characters, requests.target());
    EXPECT_EQ(pads.held, (std::vector<int>{0, 2}));
    EXPECT_EQ(requests.padRequest.load(), 2);
}

// A second press of a pad already in the list, as from auto-repeat, changes nothing. It neither
// moves that pad to the end nor rewrites the request or the time, so the time stays 20, not 30.
TEST(ComputerKeys, AutoRepeatOfAHeldPadChangesNothing)
{
    PadRequests requests;
    HeldPadKeys pads;
    pads.press(0, requests.target(), 10);
    pads.press(2, requests.target(), 20);
    pads.press(0, requests.target(), 30); // key 1 repeats while 3 was pressed last
    EXPECT_EQ(pads.held, (std::vector<int>{0, 2}));
    EXPECT_EQ(requests.padRequest.load(), 2);
    EXPECT_EQ(requests.lastPadKeyTime.load(), 20u);
}

// Pad 0's row key, scan code 2, is never held. Only 0x4F, which types '1', is down, yet pad 0 is
// expected to stay held until 0x4F lifts.
TEST(ComputerKeys, APadStaysHeldByAnyKeyTypingItsCharacter)
{
    // A layout whose row types symbols, with the digit 1 on another key (a keypad).
    auto keyboard = frenchKeyboard();
    keyboard.layout[0x4F] = '1';
    const auto characters = padCharacters(keyboard);
    PadRequests requests;
    HeldPadKeys pads;
    keyboard.hold(0x4F);
    pads.press(0, requests.target(), 1);
    pads.release(keyboard, characters, requests.target());
    EXPECT_EQ(pads.held, std::vector<int>{0});
    keyboard.lift(0x4F);
    pads.release(keyboard, characters, requests.target());
    EXPECT_TRUE(pads.held.empty());
    EXPECT_EQ(requests.padRequest.load(), -1);
}

// The facts lambda starts from a showing editor with focus inside. Each case then changes one or
// two facts from that base.
TEST(ComputerKeys, KeysPlayOnlyWhileOurWindowIsInFront)
{
    using Active = ForegroundFacts::ActiveWindow;
    auto facts = [](Active active) {
        ForegroundFacts f;
        f.showing = true;
        f.active = active;
        f.focusInEditor = true;
        return f;
    };
    struct Case {
        const char* what;
        ForegroundFacts facts;
        bool plays;
    };
    // With our own window in front, or when no window manager tells, the keys play. Any other
    // window in front, even one from our own process, stops them.
    std::vector<Case> cases{
        {"our window in front, focus in the editor", facts(Active::ours), true},
        {"another program in front", facts(Active::otherProcess), false},
        {"a host window of our own process in front", facts(Active::thisProcess), false},
        {"no window manager tells, focus in the editor", facts(Active::unknown), true},
    };
    auto hidden = facts(Active::ours);
    hidden.showing = false;
    cases.push_back({"editor not showing", hidden, false});
    auto modal = facts(Active::ours);
    modal.modalActive = true;
    cases.push_back({"a modal dialog", modal, false});
    auto typing = facts(Active::ours);
    typing.typingInTextField = true;
    cases.push_back({"typing into a text field", typing, false});
    // When it is unknown which window is in front and focus is elsewhere, keys play only if the
    // mouse is over the editor or it was used recently. push_back copies elsewhere, so each later
    // change does not reach the cases already added.
    auto elsewhere = facts(Active::unknown);
    elsewhere.focusInEditor = false;
    cases.push_back({"focus elsewhere, no recent use, mouse outside", elsewhere, false});
    elsewhere.mouseInEditor = true;
    cases.push_back({"focus elsewhere, mouse over the editor", elsewhere, true});
    elsewhere.mouseInEditor = false;
    elsewhere.recentInteraction = true;
    cases.push_back({"focus elsewhere, recently used", elsewhere, true});

    for (const auto& c : cases)
        EXPECT_EQ(isForegroundProcess(c.facts), c.plays) << c.what;
}

// The last argument of actionForKey selects the standalone app. In the plug-in, Space and the
// arrows give none and go to the host, while Escape releases the chord in both. While the tour
// shows, its keys act in both, but Up stays none in the plug-in. Any shift press gives none.
TEST(ComputerKeys, PlugInLeavesSpaceAndArrowsToTheHost)
{
    using KP = juce::KeyPress;
    const juce::ModifierKeys none, shift(juce::ModifierKeys::shiftModifier);
    struct Case {
        int key;
        juce::ModifierKeys modifiers;
        bool tour;
        KeyAction plugIn, standalone;
    };
    const Case cases[]{
        {KP::escapeKey, none, false, KeyAction::releaseChord, KeyAction::releaseChord},
        {KP::escapeKey, shift, false, KeyAction::none, KeyAction::none},
        {KP::spaceKey, none, false, KeyAction::none, KeyAction::releaseChord},
        {KP::leftKey, none, false, KeyAction::none, KeyAction::keyDown},
        {KP::rightKey, none, false, KeyAction::none, KeyAction::keyUp},
        {KP::downKey, none, false, KeyAction::none, KeyAction::octaveDown},
        {KP::upKey, none, false, KeyAction::none, KeyAction::octaveUp},
        {KP::returnKey, none, false, KeyAction::none, KeyAction::none},
        {'x', none, false, KeyAction::none, KeyAction::none},
        // While the tour shows, its keys step it; Up and Down still move the octave.
        {KP::escapeKey, none, true, KeyAction::tourHide, KeyAction::tourHide},
        {KP::leftKey, none, true, KeyAction::tourBack, KeyAction::tourBack},
        {KP::rightKey, none, true, KeyAction::tourForward, KeyAction::tourForward},
        {KP::spaceKey, none, true, KeyAction::tourForward, KeyAction::tourForward},
        {KP::returnKey, none, true, KeyAction::tourForward, KeyAction::tourForward},
        {KP::upKey, none, true, KeyAction::none, KeyAction::octaveUp},
        {KP::rightKey, shift, true, KeyAction::none, KeyAction::none},
    };
    for (const auto& c : cases) {
        // Each key is built with no text character, so only the key code and modifiers can choose
        // the action.
        const KP key(c.key, c.modifiers, 0);
        EXPECT_EQ(actionForKey(key, c.tour, false), c.plugIn) << key.getTextDescription() << " tour " << c.tour;
        EXPECT_EQ(actionForKey(key, c.tour, true), c.standalone) << key.getTextDescription() << " tour " << c.tour;
    }
}

// The 18 semitones are distinct and the highest is 17, so they run 0..17. Every note key also has
// its own scan code.
TEST(ComputerKeys, NoteKeysCoverEighteenSemitonesWithLayoutCharacters)
{
    const auto& keys = noteKeys();
    std::set<int> semitones, scanCodes;
    for (const auto& k : keys) {
        semitones.insert(k.semitone);
        scanCodes.insert(k.scanCode);
    }
    EXPECT_EQ(semitones.size(), 18u);
    EXPECT_EQ(*semitones.rbegin(), 17);
    EXPECT_EQ(scanCodes.size(), 18u);

    // The key of semitone 8 types Z on a German layout, Y where the layout says nothing.
    const auto& gSharp = keys[8];
    ASSERT_EQ(gSharp.semitone, 8);
    auto german = germanKeyboard();
    FakeKeyboard blank;
    EXPECT_EQ(layoutCharacter(german, gSharp.scanCode, gSharp.fallback), juce::juce_wchar('Z'));
    // The blank layout types nothing, so layoutCharacter falls back to the key's own fallback
    // character.
    EXPECT_EQ(layoutCharacter(blank, gSharp.scanCode, gSharp.fallback), juce::juce_wchar('Y'));
    EXPECT_EQ(layoutCharacter(blank, keys[16].scanCode, keys[16].fallback), juce::juce_wchar(';'));
}

} // namespace
