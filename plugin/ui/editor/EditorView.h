// How the editor shows the face: the scale of the whole face and the lower panel's view.
//
// Thread: message thread only. `resized` writes the scale, the timer writes the saved scale
// once it has stored it, `setFxView` writes the panel's view.
#pragma once

namespace zembrik2ui {

struct EditorView {
    float scale = 0.75f;       // editor width / 980
    float savedScale = -1.0f;  // scale last written as "uiScale"
    bool fxOpen = false;       // the lower panel is open
    bool fxIcons = false;      // its sound and effects are drawings, not knobs
    bool fxNoteFx = false;     // it shows the note effects instead
};

} // namespace zembrik2ui
