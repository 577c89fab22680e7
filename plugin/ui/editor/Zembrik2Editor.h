// The instrument's window: the parent of every widget of the face (owned by its
// FaceWidgets part), laid out on the 980 x 770 design grid and scaled as a whole, wired to
// the processor. Day and night, the lower panel's views (closed, sound and effects as
// knobs or drawings, note effects), the greying of controls that do nothing, and the
// quick-start tour.
//
// Threads: everything here runs on the message thread. The editor learns what the audio
// thread did only in its timer, from the processor's atomics, its voice ring and its
// parameters; it reaches the audio thread only through those atomics (the pad, start and
// stop requests), the parameters and the keyboard state.
#pragma once

#include "processor/Zembrik2Processor.h"
#include "ui/editor/ComputerKeyInput.h"
#include "ui/editor/EditorPolling.h"
#include "ui/editor/EditorView.h"
#include "ui/editor/FaceWidgets.h"
#include "ui/rack/GlideLearning.h"
#include "ui/kit/LookAndFeel.h"
#include "ui/kit/PixelPlacement.h"
#include "ui/rack/PluginWindow.h"
#include "ui/menus/PresetMenu.h"
#include "ui/rack/RackMenu.h"
#include "ui/x11/QueuedXEvents.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

namespace zembrik2ui {

class Zembrik2Editor : public juce::AudioProcessorEditor, public juce::Timer {
public:
    explicit Zembrik2Editor(zembrik2::Zembrik2Processor& processor);
    ~Zembrik2Editor() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Sets the bounds and face fields of every child on the design grid.
    void layoutChildren();
    // The lower panel: open or closed, sound and effects as drawings or knobs, or the note
    // effects instead. A change of style is remembered in the settings file.
    void setFxView(bool open, bool icons, bool noteFx);
    // Day or night colours for the whole face, remembered in the settings file.
    void setNight(bool night);
    // Greys out and disables the controls that do nothing with the current settings.
    void updateEnablement();

    // Steps a parameter by n in its own units (wrapping around its range when asked) as one
    // host gesture, then repaints and gives the focus back.
    void nudgeParameter(zembrik2::ParameterId id, int n, bool wrap);

    // The quick-start tour: opens (from card 0) or closes it.
    void showTour(bool show);
    // The tour's fourteen cards with their anchors taken from the current layout.
    void buildTourSteps();
    // A blurred quarter-size picture of the face for the tour to dim.
    void snapshotBackdrop();

    // Gives the keyboard focus back to the chord keyboard when it shows, else to the editor,
    // so that the computer keys keep playing after a click; not while a dialog is open.
    void refocus();

    // The editor area the glide readout paints, in editor pixels.
    juce::Rectangle<int> glideReadoutArea() const;

    // The view state of the lower panel.
    bool isFxOpen() const { return viewState.fxOpen; }
    bool isFxIcons() const { return viewState.fxIcons; }
    bool isFxNoteFx() const { return viewState.fxNoteFx; }

    // Computer keys (EditorKeys.cpp, with the ComputerKeyInput part) and the polling timer
    // (EditorTimer.cpp).
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void pollComputerKeys();    // lets go of the pads whose keys are up
    bool isForegroundProcess(); // whether keys may play pads now

    // The single menu, the rack menu and the windows of hosted plug-ins (EditorMenus.cpp,
    // EditorRackMenu.cpp, EditorPluginWindows.cpp).
    void showOneMenu();
    void showPlusMenu();
    void openPluginWindow(int key);
    void closePluginWindow(int key, bool byUser);
    std::vector<LinkJacks::Jack> getJacks();
    void onJackClicked(int key);
    // Carries out a rack-menu result against the lists the menu was built from.
    void chooseFromRackMenu(int id, const std::vector<zembrik2::PluginRef>& effects,
                            const std::vector<HostedEntry>& hosted);

    // The editor's parts, as its helpers and the tests reach them. Message thread only.
    zembrik2::Zembrik2Processor& getProcessor() const { return processor; }
    FaceWidgets& widgets() { return faceWidgets; }
    EditorView& view() { return viewState; }
    const EditorPolling& polling() const { return pollState; }
    const ComputerKeyInput& computerKeyInput() const { return keyInput; }
    GlideLearning& glideLearning() { return learning; }
    std::map<int, std::unique_ptr<PluginWindow>>& pluginWindows() { return windows; }

private:
    zembrik2::Zembrik2Processor& processor;
    EditorView viewState;
    LookAndFeel lookAndFeel; // outlives every widget
    FaceWidgets faceWidgets;
    bool userActive = true; // the player has used the editor

    using Cells = std::vector<face::Radio::Cell>;
    std::unique_ptr<face::Radio> makeRadio(juce::RangedAudioParameter& parameter, const Cells& cells);
    juce::RangedAudioParameter& parameter(zembrik2::ParameterId id) const;
    float value(zembrik2::ParameterId id) const;
    void toggleParameter(zembrik2::ParameterId id);
    void startOrStopProgression();
    // The selected progression written as a MIDI file for dragging out; no file when none is
    // selected.
    juce::File selectedProgressionFile() const;
    void toggleEngineView();
    void openWaveBrowserForDesign();
    void stepSound(int direction);

    void buildKnobs();
    void buildRadios();
    void wireButtons();
    void wireTopBar();
    void wireMenus();
    void layoutKnobs();

    // Repaints the glide readout whenever "glide" changes, from the face, a preset or the
    // host's automation (the attachment brings every change to the message thread).
    juce::ParameterAttachment glideWatch;

    // The plate with the lower panel and the view indicator, drawn once into the window's
    // pixels for the size, theme and view it shows: every child that repaints over it (the
    // meter, the keys, the pads) no longer resamples the face images.
    struct PlateKey {
        PixelPlacement placement;
        float scale = 0.0f;
        bool night = false, open = false, icons = false, noteFx = false;
        bool operator==(const PlateKey&) const = default;
    };
    void refreshPlate(const PixelPlacement& placement);
    juce::Image plate;
    PlateKey plateKey;

    // The standalone's note keys, from the keyboard layout, once the keys are first read.
    void mapNoteKeys(X11Keyboard& keys);
    void runHalfSecondWork();
    // Repaints an area of a child (in its own units) unless the tour's dim layer hides it all.
    void repaintShown(juce::Component& child, juce::Rectangle<int> area);
    // Repaints what changed on the chord screen: all of it when its backdrop greyed, else
    // the plot and the header, which the wave view hides while it shows.
    void repaintScreen(bool whole, bool plot, bool header);

    EditorPolling pollState;
    ComputerKeyInput keyInput;
    std::unique_ptr<PresetMenu> presetMenu;
    GlideLearning learning;
    // Input that a round trip left waiting in the X library's queue reaches the face.
    QueuedXEventDispatcher queuedXEvents;
    // Declared last: the windows of hosted plug-ins go first.
    std::map<int, std::unique_ptr<PluginWindow>> windows; // by slot key

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Zembrik2Editor)
};

} // namespace zembrik2ui
