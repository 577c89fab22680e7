// The number-row keys as pads: the X server's keyboard (opened on first use, with the
// characters the layout puts on the keys 1 to 7), the pads those keys hold in the order they
// were pressed, and the keys that were down at the timer's last look.
//
// Thread: message thread only (the editor's key callbacks and its timer). It reads the X
// server's key state; what it writes for the audio thread are the processor's `padRequest`
// and `lastPadKeyTime`, both atomic stores.
#pragma once

#include "processor/Zembrik2Processor.h"
#include "ui/editor/ComputerKeys.h"
#include "ui/x11/X11Keyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zembrik2ui {

class ComputerKeyInput {
public:
    explicit ComputerKeyInput(zembrik2::Zembrik2Processor& processor);

    // The X server's keyboard, opened on the first call, which then runs `onOpen`.
    X11Keyboard& keyboard();
    std::function<void(X11Keyboard&)> onOpen;
    bool isOpen() const { return keys != nullptr; }

    // The pad 0..6 a key press plays, -1 for none.
    int padFor(const juce::KeyPress& key);
    // Holds a pad and asks the audio thread for it; again for a pad already held.
    void press(int pad);
    bool holdsPads() const { return ! heldPads.held.empty(); }
    // Lets go of the pads whose keys are up; the pad still held last pressed plays, else none.
    void releaseLifted();

    // Bit i: the number-row key of pad i is down.
    uint32_t numberKeyMask();
    // The number-row keys that went down since the last call.
    uint32_t newlyPressedNumberKeys();
    uint32_t numberKeysLastSeen() const { return lastNumberKeys; }

private:
    PadRequestTarget target();

    zembrik2::Zembrik2Processor& processor;
    std::unique_ptr<X11Keyboard> keys;
    PadCharacters padCharacters{};
    HeldPadKeys heldPads;
    uint32_t lastNumberKeys = 0;
};

} // namespace zembrik2ui
