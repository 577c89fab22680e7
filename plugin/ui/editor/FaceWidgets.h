// Every widget of the face, owned in the order the face stacks them. The editor is their
// parent: it adds them, wires their callbacks, lays them out and scales them as a whole;
// this part only owns them, so that the editor's own state stays apart from its children.
//
// Thread: message thread only, like every component. What the widgets show of the audio
// thread comes through the editor's timer, which reads the processor's atomics.
#pragma once

#include "processor/Zembrik2Processor.h"
#include "ui/rack/GlideHelp.h"
#include "ui/rack/LinkJacks.h"
#include "ui/screen/Screen.h"
#include "ui/rack/SmallButton.h"
#include "ui/panels/TopBar.h"
#include "ui/face/Button.h"
#include "ui/face/Knob.h"
#include "ui/face/ListPicker.h"
#include "ui/face/Radio.h"
#include "ui/panels/ChordKeyboard.h"
#include "ui/panels/DragMidiButton.h"
#include "ui/panels/EngineView.h"
#include "ui/panels/FacePad.h"
#include "ui/panels/HelpOverlay.h"
#include "ui/panels/KeyDisplay.h"
#include "ui/panels/WaveBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace zembrik2ui {

struct FaceWidgets {
    // `editor` is the parent of the tooltip window (and, once the editor adds them, of
    // every other widget here).
    FaceWidgets(juce::Component& editor, zembrik2::Zembrik2Processor& processor)
        : tooltipWindow(&editor, 350), topBar(processor.parameters.getParameter("output"))
    {
    }

    juce::TooltipWindow tooltipWindow;
    Screen screen;
    std::array<FacePad, 7> pads;
    juce::OwnedArray<face::Knob> knobs; // in the knob table's order
    std::unique_ptr<face::Radio> moveRadio, arpPatternRadio, minorRadio, octaveRadio;
    face::Button oneFingerButton, playButton, arpButton, syncButton, randomButton, themeButton, soundFxButton,
        knobsViewButton, drawingsViewButton, noteFxButton;
    KeyDisplay keyDisplay;
    face::Button helpButton;
    HelpOverlay helpOverlay;
    juce::Component listLayer; // the popup lists' layer, scaled with the face
    DragMidiButton dragButton;
    face::ListPicker soundPicker, progressionPicker;
    TopBar topBar;
    SmallButton plusButton;
    face::Button engineButton;
    // Made by the editor's constructor, in its order of steps.
    std::unique_ptr<EngineView> engineView;
    std::unique_ptr<WaveBrowser> waveBrowser;
    std::unique_ptr<ChordKeyboard> keyboard;
    LinkJacks linkJacks;
    std::unique_ptr<GlideHelp> glideHelp;

    int syncRateKnob = 10, freeRateKnob = 25; // the two arpeggiator rates sharing one place
};

} // namespace zembrik2ui
