// Playing from the computer keyboard: the number-row keys 1 to 7 hold the chord pads (by
// their place on the keyboard, whatever the layout prints on them), Escape releases the
// chord, and the standalone program also plays notes from two letter rows and moves the key
// and octave with the arrows. Keys are named by their PC scan code (the number row's "1" is
// 2); the platform tells which character each key types and which keys are down.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <vector>

namespace zembrik2ui {

inline constexpr int padKeyCount = 7;
inline constexpr int firstPadScanCode = 2; // the number row's "1"

// The keyboard as the platform reports it.
class KeyboardSource {
public:
    using KeysDown = std::bitset<256>; // indexed by scan code

    virtual ~KeyboardSource() = default;
    // The unshifted character the layout puts on the key; 0 when it types none.
    virtual juce::juce_wchar characterOf(int scanCode) = 0;
    // A key that types the character, -1 when the layout has none.
    virtual int scanCodeOf(juce::juce_wchar character) = 0;
    // The keys held down at this moment.
    virtual KeysDown keysDown() = 0;
};

// A keyboard with no layout and no key state, for when there is no display to ask.
class NoKeyboard : public KeyboardSource {
public:
    juce::juce_wchar characterOf(int) override { return 0; }
    int scanCodeOf(juce::juce_wchar) override { return -1; }
    KeysDown keysDown() override { return {}; }
};

// The form in which key characters are stored and compared: upper case, for non-ASCII
// letters too, so that a key code of either case finds its key.
juce::juce_wchar keyCharacterForm(juce::juce_wchar c);

// The character of a key as the layout gives it, or the fallback when the key types nothing
// printable (below 33), in the stored form.
juce::juce_wchar layoutCharacter(KeyboardSource& keyboard, int scanCode, juce::juce_wchar fallback);

using PadCharacters = std::array<juce::juce_wchar, padKeyCount>;

// The characters of the number-row keys 1 to 7 on the current layout ('1'..'7' where the
// layout has none).
PadCharacters padCharacters(KeyboardSource& keyboard);

// Bit i set while the number-row key of pad i is down.
uint32_t numberKeyMask(const KeyboardSource::KeysDown& down);

// The pad a key press asks for, -1 when it is no pad key (Ctrl or Alt held, or another key).
int padForKey(const juce::KeyPress& key, const PadCharacters& characters);

// Where a pad choice goes: the processor's requested pad and the time of the last press.
struct PadRequestTarget {
    std::atomic<int>& padRequest;
    std::atomic<uint32_t>& lastPadKeyTime;
};

// The pads held by keys, in the order they were pressed, and what asks the processor for them.
struct HeldPadKeys {
    std::vector<int> held; // pad indices 0..6, no repeats

    // A pad key went down: a pad not yet held is appended and requested. An auto-repeat of a
    // held pad changes nothing.
    void press(int pad, PadRequestTarget target, uint32_t nowMs);

    // Drops the pads whose keys are all up; when any went, the newest pad still held is
    // requested (or none).
    void release(KeyboardSource& keyboard, const PadCharacters& characters, PadRequestTarget target);
};

// What decides whether keys may play pads now.
struct ForegroundFacts {
    // The window the desktop has made active, as seen from the editor.
    enum class ActiveWindow {
        unknown,      // no window manager tells, or none is active
        ours,         // the editor's own window (or the host window that holds it)
        thisProcess,  // another window of this process (a host window, a dialog)
        otherProcess, // a window of another program
    };

    bool showing = false;
    ActiveWindow active = ActiveWindow::unknown;
    bool modalActive = false;
    bool typingInTextField = false;
    bool focusInEditor = false;
    bool recentInteraction = false;
    bool mouseInEditor = false;
};

// Keys play pads only while the editor shows and its own window is in front, no dialog is
// modal and nobody types into a text field; with the front window unknown the focus, a
// recent interaction or the mouse pointer decides.
bool isForegroundProcess(const ForegroundFacts& facts);

// What a key other than a pad key does.
enum class KeyAction {
    none,        // not ours: the host (or the next component) gets it
    tourHide,
    tourBack,
    tourForward,
    releaseChord,
    keyDown,
    keyUp,
    octaveDown,
    octaveUp,
};

KeyAction actionForKey(const juce::KeyPress& key, bool tourVisible, bool standalone);

// One note key of the standalone program: a letter key and the semitone above note 60 it plays.
struct NoteKey {
    int scanCode;
    int semitone;
    juce::juce_wchar fallback;
};

// The two rows of a piano drawn on the home row (white keys) and the row above (black keys).
const std::array<NoteKey, 18>& noteKeys();

} // namespace zembrik2ui
