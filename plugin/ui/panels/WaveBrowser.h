// The wavetable browser: a full-window panel listing every table the wavetable library
// knows, by bank, with a search field; a click installs the table into one oscillator.
// "+ ADD FOLDER" adds a folder of the player's own tables (kept in the settings file).
// Escape closes it. Message thread only.
#pragma once

#include "ui/kit/Palette.h"
#include "wavetables/WaveEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace zembrik2 {
class Zembrik2Processor;
}

namespace zembrik2ui {

class WaveBrowser : public juce::Component, public juce::ListBoxModel, public juce::TextEditor::Listener {
public:
    // The bank column: "ALL", one row per table group with its count, and "+ ADD FOLDER".
    class BankList : public juce::Component {
    public:
        static constexpr int rowHeight = 24;

        explicit BankList(WaveBrowser& browser);
        void paint(juce::Graphics& g) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseMove(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;

    private:
        WaveBrowser& browser;
    };

    // The browser is paper and ink whatever the theme.
    static inline const juce::Colour light = ThemeColours[13];
    static inline const juce::Colour dark = ThemeColours[14];
    static juce::Colour darkAlpha(int alpha) { return dark.withAlpha(static_cast<juce::uint8>(alpha)); }

    explicit WaveBrowser(zembrik2::Zembrik2Processor& processor);
    ~WaveBrowser() override;

    // Rescans the library (with the player's folders that still exist), rebuilds the banks,
    // picks the bank of the oscillator's current table and shows the browser.
    void open(int osc);
    // The entries of the chosen bank that match the search, the current table selected.
    void refreshRows();
    // Opens the folder chooser in the music folder; the chosen folder goes to addFolder.
    void chooseFolder();
    // Stores a folder in the settings (once), rescans and shows its bank when one has its
    // name. Anything but an existing folder changes nothing.
    void addFolder(const juce::File& folder);

    // "WAVETABLE FOR OSC n  -  k TABLES" (one TABLE).
    juce::String titleText() const;
    // The title's place: over the table list, beside the search field over the bank column,
    // and left of the close mark.
    juce::Rectangle<int> titleArea() const;
    // The close mark at the top right.
    juce::Rectangle<int> closeMarkArea() const;
    // A row's small print: in "ALL" its group and folder, in a bank its folder alone.
    juce::String detailText(const zembrik2::wt::WaveEntry& entry) const;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& e) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;

    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    std::function<void()> onClose;      // Escape: the editor hides the browser
    std::function<void()> onRowClicked; // after a row was clicked
    // Tells the player a table could not be read (title, text): an asynchronous warning box.
    std::function<void(const juce::String&, const juce::String&)> showWarning = [](const juce::String& title,
                                                                                  const juce::String& text) {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, text);
    };

    zembrik2::Zembrik2Processor& processor;
    int oscillator = 0;
    juce::StringArray banks; // "ALL" and the table groups
    int bank = 0;
    std::vector<zembrik2::wt::WaveEntry> rows;
    juce::TextEditor search;
    juce::ListBox tableList;
    BankList bankList;
    std::unique_ptr<juce::FileChooser> folderChooser;

private:
    const juce::String& currentKey() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WaveBrowser)
};

} // namespace zembrik2ui
