#include "ui/x11/X11Keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <dlfcn.h>
#include <type_traits>
#include <unistd.h>

namespace zembrik2ui {

namespace {

// libX11 is opened at run time, as JUCE opens it: the plug-in module then loads in hosts
// without a display, and carries no dependency beyond those of its graphics.
struct Xlib {
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XkbGetState) getState = nullptr;
    decltype(&XkbKeycodeToKeysym) keycodeToKeysym = nullptr;
    decltype(&XKeysymToKeycode) keysymToKeycode = nullptr;
    decltype(&XQueryKeymap) queryKeymap = nullptr;
    decltype(&XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&XFree) free = nullptr;
    decltype(&XQueryTree) queryTree = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&XSync) sync = nullptr;

    bool loaded = false;

    Xlib()
    {
        void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return;
        bool all = true;
        const auto find = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            all = all && function != nullptr;
        };
        find(openDisplay, "XOpenDisplay");
        find(closeDisplay, "XCloseDisplay");
        find(internAtom, "XInternAtom");
        find(getState, "XkbGetState");
        find(keycodeToKeysym, "XkbKeycodeToKeysym");
        find(keysymToKeycode, "XKeysymToKeycode");
        find(queryKeymap, "XQueryKeymap");
        find(getWindowProperty, "XGetWindowProperty");
        find(free, "XFree");
        find(queryTree, "XQueryTree");
        find(setErrorHandler, "XSetErrorHandler");
        find(sync, "XSync");
        loaded = all; // the library stays loaded for the life of the process
    }
};

const Xlib& xlib()
{
    static const Xlib library;
    return library;
}

Display* asDisplay(void* display) { return static_cast<Display*>(display); }

// On Linux the X key code of a PC key is its scan code plus 8.
constexpr int keycodeOffset = 8;

juce::juce_wchar characterOfKeysym(KeySym keysym)
{
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return static_cast<juce::juce_wchar>(keysym);
    if (keysym >= 0x01000100 && keysym <= 0x0110FFFF)
        return static_cast<juce::juce_wchar>(keysym - 0x01000000);
    return 0; // dead keys, function keys and legacy symbols: no character of ours
}

KeySym keysymOfCharacter(juce::juce_wchar c)
{
    const auto code = static_cast<KeySym>(c);
    if ((code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFF))
        return code;
    return 0x01000000 | code;
}

// A window can vanish between two requests; its error must not end the process. X error
// handlers are per process, so ours stands in only for the requests in between.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

class IgnoredXErrors {
public:
    explicit IgnoredXErrors(Display* d) : display(d) { previous = xlib().setErrorHandler(ignoreXError); }
    ~IgnoredXErrors()
    {
        xlib().sync(display, False);
        xlib().setErrorHandler(previous);
    }

private:
    Display* display;
    XErrorHandler previous;
};

// One 32-bit item of a window property, 0 when the window has none.
unsigned long readProperty(Display* display, Window window, Atom property, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    if (xlib().getWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format, &count,
                                 &remaining, &data) == Success
        && data != nullptr && actualType == type && format == 32 && count == 1)
        value = *reinterpret_cast<unsigned long*>(data);
    if (data != nullptr)
        xlib().free(data);
    return value;
}

} // namespace

X11Keyboard::X11Keyboard(const char* displayName)
{
    if (! xlib().loaded)
        return;
    auto* d = xlib().openDisplay(displayName);
    if (d == nullptr)
        return;
    display = d;
    activeWindowAtom = xlib().internAtom(d, "_NET_ACTIVE_WINDOW", False);
    pidAtom = xlib().internAtom(d, "_NET_WM_PID", False);
}

X11Keyboard::~X11Keyboard()
{
    if (display != nullptr)
        xlib().closeDisplay(asDisplay(display));
}

juce::juce_wchar X11Keyboard::characterOf(int scanCode)
{
    if (display == nullptr || scanCode < 0 || scanCode + keycodeOffset > 255)
        return 0;
    auto* d = asDisplay(display);
    XkbStateRec state{};
    const int group = xlib().getState(d, XkbUseCoreKbd, &state) == Success ? state.group : 0;
    const auto keycode = static_cast<KeyCode>(scanCode + keycodeOffset);
    auto keysym = xlib().keycodeToKeysym(d, keycode, group, 0);
    if (keysym == NoSymbol && group != 0)
        keysym = xlib().keycodeToKeysym(d, keycode, 0, 0);
    return characterOfKeysym(keysym);
}

int X11Keyboard::scanCodeOf(juce::juce_wchar character)
{
    if (display == nullptr || character == 0)
        return -1;
    const int keycode = xlib().keysymToKeycode(asDisplay(display), keysymOfCharacter(character));
    return keycode >= keycodeOffset ? keycode - keycodeOffset : -1;
}

KeyboardSource::KeysDown X11Keyboard::keysDown()
{
    KeysDown down;
    if (display == nullptr)
        return down;
    char keys[32] = {};
    xlib().queryKeymap(asDisplay(display), keys);
    for (int keycode = keycodeOffset; keycode < 256; ++keycode)
        if (((static_cast<unsigned>(static_cast<unsigned char>(keys[keycode / 8])) >> (keycode % 8)) & 1u) != 0)
            down.set(static_cast<size_t>(keycode - keycodeOffset));
    return down;
}

ForegroundFacts::ActiveWindow X11Keyboard::activeWindowFor(void* nativeWindow)
{
    using Active = ForegroundFacts::ActiveWindow;
    if (display == nullptr)
        return Active::unknown;
    auto* d = asDisplay(display);
    const IgnoredXErrors ignored(d);
    const Window root = DefaultRootWindow(d);
    const Window active = readProperty(d, root, activeWindowAtom, XA_WINDOW);
    if (active == 0)
        return Active::unknown;

    // Ours when the active window is the editor's window or one of the windows holding it.
    auto window = static_cast<Window>(reinterpret_cast<uintptr_t>(nativeWindow));
    for (int depth = 0; window != 0 && window != root && depth < 64; ++depth) {
        if (window == active)
            return Active::ours;
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (xlib().queryTree(d, window, &rootReturn, &parent, &children, &childCount) == 0)
            break;
        if (children != nullptr)
            xlib().free(children);
        window = parent;
    }

    const auto pid = readProperty(d, active, pidAtom, XA_CARDINAL);
    if (pid != 0 && pid == static_cast<unsigned long>(getpid()))
        return Active::thisProcess;
    // A window that is not ours and does not name its program is taken as another program's.
    return Active::otherProcess;
}

} // namespace zembrik2ui
