// Top-level windows under a bare X server. JUCE looks up the window manager's atoms
// (WM_PROTOCOLS, _NET_WM_WINDOW_TYPE, ...) only if they already exist and then sets window
// properties with them; a fresh Xvfb without a window manager has none, so the first window
// would end the process with BadAtom. Before JUCE opens its display, this creates them, and
// keeps its connection open: a server resets, and forgets its atoms, when its last client
// leaves.
//
// It also does what every host does and a bare test program does not: it answers X protocol
// errors instead of leaving Xlib's default handler, which ends the process. JUCE installs its
// own handler only in a standalone application; in a plug-in it relies on the host's. Without
// one, a hosted editor's window that goes away while JUCE still asks about it (BadWindow) would
// end the test program.
#include <cstdlib>
#include <dlfcn.h>

namespace {

using Display = struct _XDisplay;
using OpenDisplay = Display* (*)(const char*);
using InternAtom = unsigned long (*)(Display*, const char*, int);
using ErrorHandler = int (*)(Display*, void*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

int ignoreProtocolError(Display*, void*)
{
    return 0;
}

const char* const windowManagerAtoms[] = {
    "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
    "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_CLOSE", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
    "_MOTIF_WM_HINTS",
};

struct PrepareTestDisplay {
    PrepareTestDisplay()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return;
        auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
        auto intern = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
        auto setErrorHandler = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"));
        if (open == nullptr || intern == nullptr || setErrorHandler == nullptr)
            return;
        setErrorHandler(ignoreProtocolError);
        display = open(nullptr);
        if (display != nullptr)
            for (const char* name : windowManagerAtoms)
                intern(display, name, 0);
    }
    // Open for the whole run, and still reachable at its end, where the leak checker of the
    // Address sanitizer build looks.
    Display* display = nullptr;
} prepareTestDisplay;

} // namespace
