// Lets the widget tests open windows on a bare X server (xvfb-run, no window manager).
//
// JUCE looks up the window-manager atoms (WM_PROTOCOLS and friends) only if they already
// exist, and then uses WM_PROTOCOLS unchecked: on a server where no window manager ever
// created them, the first window JUCE maps fails with BadAtom. Before main() runs, this
// creates them through a connection of its own, held open for the life of the process so
// that the server does not reset (and forget them) between clients.
#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace {

struct WindowManagerAtoms {
    WindowManagerAtoms()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return;
        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*)(void*, const char*, int);
        auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
        auto intern = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
        void* display = open != nullptr ? open(nullptr) : nullptr;
        if (display == nullptr || intern == nullptr)
            return;
        for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                 "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                 "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO"})
            intern(display, name, 0);
        // XInternAtom waits for each reply, so the atoms exist now; the connection stays open.
    }
};

const WindowManagerAtoms windowManagerAtoms;

} // namespace
