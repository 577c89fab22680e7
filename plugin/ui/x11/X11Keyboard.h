// The computer keyboard and the active window as the X server reports them, through a display
// connection of our own (JUCE's is not ours to share). Without a display every key reads up,
// no key types a character and the active window is unknown.
#pragma once

#include "ui/editor/ComputerKeys.h"

namespace zembrik2ui {

class X11Keyboard : public KeyboardSource {
public:
    // Opens the connection named by DISPLAY (or the one given).
    explicit X11Keyboard(const char* displayName = nullptr);
    ~X11Keyboard() override;

    bool isConnected() const { return display != nullptr; }

    juce::juce_wchar characterOf(int scanCode) override;
    int scanCodeOf(juce::juce_wchar character) override;
    KeysDown keysDown() override;

    // The desktop's active window (_NET_ACTIVE_WINDOW) as seen from the native window of a
    // component's peer: ours when it is that window or one that holds it.
    ForegroundFacts::ActiveWindow activeWindowFor(void* nativeWindow);

private:
    void* display = nullptr; // Display*
    unsigned long activeWindowAtom = 0, pidAtom = 0;

    JUCE_DECLARE_NON_COPYABLE(X11Keyboard)
};

} // namespace zembrik2ui
