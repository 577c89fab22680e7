// A computer keyboard for the key tests: a layout given as the characters its keys type, and
// the keys a test holds down.
#pragma once

#include "ui/editor/ComputerKeys.h"

#include <atomic>
#include <map>

namespace keys_test {

using zembrik2ui::KeyboardSource;

class FakeKeyboard : public KeyboardSource {
public:
    // scan code -> unshifted character
    std::map<int, juce::juce_wchar> layout;
    KeysDown down;

    juce::juce_wchar characterOf(int scanCode) override
    {
        const auto it = layout.find(scanCode);
        return it != layout.end() ? it->second : 0;
    }
    int scanCodeOf(juce::juce_wchar character) override
    {
        for (const auto& [scan, c] : layout)
            if (c == character)
                return scan;
        return -1;
    }
    KeysDown keysDown() override { return down; }

    void hold(int scanCode) { down.set(static_cast<size_t>(scanCode)); }
    void lift(int scanCode) { down.reset(static_cast<size_t>(scanCode)); }
};

// The number rows of three layouts, keys 1 to 7 (scan codes 2..8), unshifted.
inline FakeKeyboard usKeyboard()
{
    FakeKeyboard k;
    for (int i = 0; i < 7; ++i)
        k.layout[2 + i] = static_cast<juce::juce_wchar>('1' + i);
    return k;
}

inline FakeKeyboard germanKeyboard()
{
    auto k = usKeyboard(); // the German number row types 1..7 as well
    k.layout[0x15] = 'z';  // with Z and Y swapped
    k.layout[0x2C] = 'y';
    return k;
}

inline FakeKeyboard frenchKeyboard()
{
    FakeKeyboard k;
    const juce::juce_wchar row[]{'&', 0xE9, '"', '\'', '(', '-', 0xE8};
    for (int i = 0; i < 7; ++i)
        k.layout[2 + i] = row[i];
    return k;
}

// The processor's two atomics a pad choice writes.
struct PadRequests {
    std::atomic<int> padRequest{-1};
    std::atomic<uint32_t> lastPadKeyTime{0};
    zembrik2ui::PadRequestTarget target() { return {padRequest, lastPadKeyTime}; }
};

} // namespace keys_test
