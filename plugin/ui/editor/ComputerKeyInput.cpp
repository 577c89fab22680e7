/*
 * Connects the key helpers to the processor. The X keyboard is opened lazily, and the layout's pad
 * characters are read once at that moment. Held pads are reported through the processor's
 * padRequest and lastPadKeyTime.
 */
#include "ui/editor/ComputerKeyInput.h"

namespace zembrik2ui {

ComputerKeyInput::ComputerKeyInput(zembrik2::Zembrik2Processor& p) : processor(p) {}

X11Keyboard& ComputerKeyInput::keyboard()
{
    if (keys == nullptr) {
        keys = std::make_unique<X11Keyboard>();
        padCharacters = zembrik2ui::padCharacters(*keys);
        if (onOpen)
            onOpen(*keys);
    }
    return *keys;
}

int ComputerKeyInput::padFor(const juce::KeyPress& key)
{
    // Opening the keyboard first makes sure padCharacters is filled. Until then every entry is
    // zero, and only typed digits could match.
    keyboard();
    return padForKey(key, padCharacters);
}

void ComputerKeyInput::press(int pad)
{
    heldPads.press(pad, target(), juce::Time::getMillisecondCounter());
}

void ComputerKeyInput::releaseLifted()
{
    heldPads.release(keyboard(), padCharacters, target());
}

uint32_t ComputerKeyInput::numberKeyMask()
{
    return zembrik2ui::numberKeyMask(keyboard().keysDown());
}

uint32_t ComputerKeyInput::newlyPressedNumberKeys()
{
    const auto mask = numberKeyMask();
    // Only keys that are down now and were not down last time count. Last 0b001 and now 0b011
    // returns 0b010. numberKeyMask alone does not update the memory.
    const auto pressed = mask & ~lastNumberKeys;
    lastNumberKeys = mask;
    return pressed;
}

PadRequestTarget ComputerKeyInput::target()
{
    return {processor.link.padRequest, processor.link.lastPadKeyTime};
}

} // namespace zembrik2ui
