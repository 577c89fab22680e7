/*
 * Maps computer keys to pads and editor actions. The characters the layout puts on the number-row
 * scan codes are folded to one upper-case form, so a key press can be matched against them; a
 * typed digit matches its pad directly. HeldPadKeys keeps pads in press order. On release it
 * rechecks the key state and stores the newest pad still held, or -1. isForegroundProcess decides
 * whether keys should play at all, actionForKey maps plain keys to actions, and noteKeys is a
 * fixed table.
 */
#include "ui/editor/ComputerKeys.h"

#include <algorithm>

namespace zembrik2ui {

juce::juce_wchar keyCharacterForm(juce::juce_wchar c)
{
    // 'a' becomes 'A', U+00E9 becomes U+00C9, and U+00FF becomes U+0178, whose capital lies
    // outside Latin-1. U+00F7 and U+00DF are left unchanged.
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 'A';
    // Latin-1 small letters; U+00F7 is the division sign, U+00DF has no capital of its own.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    // Beyond Latin-1 the C library knows the cases (it may not within Latin-1 in the C locale).
    return c > 0xFF ? juce::CharacterFunctions::toUpperCase(c) : c;
}

juce::juce_wchar layoutCharacter(KeyboardSource& keyboard, int scanCode, juce::juce_wchar fallback)
{
    const auto c = keyboard.characterOf(scanCode);
    // Codes below 33 (control characters, space, or none) give way to the fallback, which is the
    // pad's own digit.
    return keyCharacterForm(c < 33 ? fallback : c);
}

PadCharacters padCharacters(KeyboardSource& keyboard)
{
    PadCharacters characters{};
    for (int i = 0; i < padKeyCount; ++i)
        characters[static_cast<size_t>(i)] =
            layoutCharacter(keyboard, firstPadScanCode + i, static_cast<juce::juce_wchar>('1' + i));
    return characters;
}

uint32_t numberKeyMask(const KeyboardSource::KeysDown& down)
{
    uint32_t mask = 0;
    for (int i = 0; i < padKeyCount; ++i)
        if (down.test(static_cast<size_t>(firstPadScanCode + i)))
            mask |= 1u << i;
    return mask;
}

int padForKey(const juce::KeyPress& key, const PadCharacters& characters)
{
    const auto modifiers = key.getModifiers();
    if (modifiers.isCtrlDown() || modifiers.isAltDown())
        return -1;
    // The typed character is checked first, so '3' selects pad 2 on any layout that produces it.
    // Otherwise the key code is folded the same way as the stored characters and compared with
    // them, skipping zero entries.
    const int digit = static_cast<int>(key.getTextCharacter()) - '1';
    if (digit >= 0 && digit < padKeyCount)
        return digit;
    const auto code = keyCharacterForm(static_cast<juce::juce_wchar>(key.getKeyCode()));
    for (int i = 0; i < padKeyCount; ++i) {
        const auto c = characters[static_cast<size_t>(i)];
        if (c != 0 && c == code)
            return i;
    }
    return -1;
}

void HeldPadKeys::press(int pad, PadRequestTarget target, uint32_t nowMs)
{
    // A pad already held returns at once, so key repeats neither refresh the time nor resend the
    // request.
    if (std::find(held.begin(), held.end(), pad) != held.end())
        return;
    held.push_back(pad);
    target.lastPadKeyTime.store(nowMs);
    target.padRequest.store(pad);
}

namespace {

bool characterKeyDown(KeyboardSource& keyboard, const KeyboardSource::KeysDown& down, juce::juce_wchar c)
{
    int scanCode = keyboard.scanCodeOf(c);
    if (scanCode < 0 && c > 0x7F) // a non-ASCII letter the layout lists in its small form
        scanCode = keyboard.scanCodeOf(juce::CharacterFunctions::toLowerCase(c));
    // The scan code is bounds-checked against the bitset, because scanCodeOf returns a negative
    // value when no key produces the character.
    return scanCode >= 0 && scanCode < static_cast<int>(down.size()) && down.test(static_cast<size_t>(scanCode));
}

} // namespace

void HeldPadKeys::release(KeyboardSource& keyboard, const PadCharacters& characters, PadRequestTarget target)
{
    if (held.empty())
        return;
    const auto down = keyboard.keysDown();
    const auto mask = numberKeyMask(down);
    const auto before = held.size();
    std::erase_if(held, [&](int pad) {
        // A pad stays held if its scan-code bit is set, or if any key that produces its digit or
        // its layout character is down.
        const bool stillDown = (mask >> pad & 1u) != 0
            || characterKeyDown(keyboard, down, static_cast<juce::juce_wchar>('1' + pad))
            || characterKeyDown(keyboard, down, characters[static_cast<size_t>(pad)]);
        return ! stillDown;
    });
    // The request is written only when something was let go. Held [2, 5] with key 5 lifted leaves
    // [2] and requests pad 2.
    if (held.size() != before)
        target.padRequest.store(held.empty() ? -1 : held.back());
}

bool isForegroundProcess(const ForegroundFacts& facts)
{
    using Active = ForegroundFacts::ActiveWindow;
    // The checks run in order. Hidden, or another window active, means false. A modal or a text
    // field taking typing means false. Focus in the editor or recent interaction means true.
    // Otherwise the mouse being over the editor decides.
    if (! facts.showing)
        return false;
    // Keys typed into another program, a dialog or the host's own windows play nothing.
    if (facts.active == Active::otherProcess || facts.active == Active::thisProcess)
        return false;
    if (facts.modalActive || facts.typingInTextField)
        return false;
    if (facts.focusInEditor || facts.recentInteraction)
        return true;
    return facts.mouseInEditor;
}

KeyAction actionForKey(const juce::KeyPress& key, bool tourVisible, bool standalone)
{
    const auto modifiers = key.getModifiers();
    // Any Shift, Ctrl or Alt makes the key do nothing.
    const bool plain = ! (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown());
    if (! plain)
        return KeyAction::none;
    const int code = key.getKeyCode();

    // While the tour shows, its keys come first. Escape hides it rather than releasing the chord.
    if (tourVisible) {
        if (code == juce::KeyPress::escapeKey)
            return KeyAction::tourHide;
        if (code == juce::KeyPress::leftKey)
            return KeyAction::tourBack;
        if (code == juce::KeyPress::rightKey || code == juce::KeyPress::spaceKey
            || code == juce::KeyPress::returnKey)
            return KeyAction::tourForward;
    }
    if (code == juce::KeyPress::escapeKey)
        return KeyAction::releaseChord;
    // In a plug-in the host keeps Space and the arrows.
    if (! standalone)
        return KeyAction::none;
    if (code == juce::KeyPress::spaceKey)
        return KeyAction::releaseChord;
    if (code == juce::KeyPress::leftKey)
        return KeyAction::keyDown;
    if (code == juce::KeyPress::rightKey)
        return KeyAction::keyUp;
    if (code == juce::KeyPress::downKey)
        return KeyAction::octaveDown;
    if (code == juce::KeyPress::upKey)
        return KeyAction::octaveUp;
    return KeyAction::none;
}

const std::array<NoteKey, 18>& noteKeys()
{
    // Each row holds a scan code, a semitone offset and a character; the offsets rise by one from
    // 0 to 17 across the 18 rows.
    static const std::array<NoteKey, 18> keys{{
        {0x1E, 0, 'a'}, {0x11, 1, 'w'}, {0x1F, 2, 's'}, {0x12, 3, 'e'}, {0x20, 4, 'd'}, {0x21, 5, 'f'},
        {0x14, 6, 't'}, {0x22, 7, 'g'}, {0x15, 8, 'y'}, {0x23, 9, 'h'}, {0x16, 10, 'u'}, {0x24, 11, 'j'},
        {0x25, 12, 'k'}, {0x18, 13, 'o'}, {0x26, 14, 'l'}, {0x19, 15, 'p'}, {0x27, 16, ';'}, {0x28, 17, '\''},
    }};
    return keys;
}

} // namespace zembrik2ui
