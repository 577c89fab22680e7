/*
 * Lets the player pick one oscillator's wavetable from everything the wavetable library knows.
 * open() rescans the library with the folders stored in the settings, rebuilds the bank names and
 * picks the bank that holds the oscillator's current table. refreshRows() then filters the
 * library's entries by that bank and the search text into rows, which the list box reads through
 * the model methods. A click hands the row's key to the processor, and adding a folder runs open()
 * again before showing that folder's bank. The fields oscillator, banks, bank and rows are shared
 * with the bank column, and refreshRows() must follow any change to bank.
 */
#include "ui/panels/WaveBrowser.h"

#include "processor/Zembrik2Processor.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Label.h"
#include "ui/kit/Settings.h"
#include "wavetables/WavetableLibrary.h"

#include <algorithm>

namespace zembrik2ui {

namespace {

// Inset of all content from each edge of the panel, in pixels.
constexpr int margin = 12;
constexpr int rowHeight = 26;     // the search field, the title and the close mark
constexpr int bankWidth = 220;
constexpr int columnGap = 10;

} // namespace

// The bank column keeps a reference to this browser and reads banks and bank from it when it
// paints and handles clicks.
WaveBrowser::WaveBrowser(zembrik2::Zembrik2Processor& p) : processor(p), bankList(*this)
{
    search.setTextToShowWhenEmpty("SEARCH", darkAlpha(0x66));
    search.setFont(monoFont(12.0f, 1));
    search.setColour(juce::TextEditor::backgroundColourId, light);
    search.setColour(juce::TextEditor::textColourId, dark);
    search.setColour(juce::TextEditor::highlightColourId, darkAlpha(0x33));
    search.setColour(juce::CaretComponent::caretColourId, dark);
    search.setColour(juce::TextEditor::outlineColourId, darkAlpha(0x59));
    search.setColour(juce::TextEditor::focusedOutlineColourId, dark);
    search.addListener(this);

    tableList.setModel(this);
    tableList.setRowHeight(22);
    tableList.setColour(juce::ListBox::backgroundColourId, light);
    tableList.setOutlineThickness(0);
    tableList.getViewport()->setScrollBarThickness(8);
    tableList.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, darkAlpha(0x59));
    tableList.getHorizontalScrollBar().setColour(juce::ScrollBar::thumbColourId, darkAlpha(0x59));

    addAndMakeVisible(search);
    addAndMakeVisible(tableList);
    addAndMakeVisible(bankList);
    // Needed so keyPressed receives Escape; open() also grabs the focus.
    setWantsKeyboardFocus(true);
}

WaveBrowser::~WaveBrowser()
{
    // Detaching the model first stops the list box from calling this object's model methods while
    // the members are being destroyed.
    tableList.setModel(nullptr);
    // A pending chooser callback holds only a SafePointer, so it does nothing once the browser is
    // gone.
    folderChooser.reset();
}

const juce::String& WaveBrowser::currentKey() const
{
    // The clamp keeps the index within the first three keys even if oscillator was never set
    // through open().
    return processor.oscTables.keys()[static_cast<size_t>(std::clamp(oscillator, 0, 2))];
}

void WaveBrowser::open(int osc)
{
    oscillator = std::clamp(osc, 0, 2);

    juce::StringArray folders;
    {
        // The settings object exists only inside this block, so it is released before the rescan.
        const auto settings = openSettings();
        folders = readWavetableFolders(*settings);
    }
    std::vector<juce::File> extra;
    for (const auto& path : folders)
        extra.emplace_back(path);

    auto& library = zembrik2::wt::WavetableLibrary::instance();
    library.rescan(extra);

    const auto entries = library.entries();
    banks.clear();
    // "ALL" is always index 0; each group is added once, in library order.
    banks.add("ALL");
    for (const auto& entry : entries)
        banks.addIfNotAlreadyThere(entry.group);

    bank = 0;
    const auto& key = currentKey();
    for (const auto& entry : entries)
        if (entry.key == key) {
            // If the current table is not in the library, bank stays 0 ("ALL"); max guards against
            // indexOf returning -1.
            bank = std::max(banks.indexOf(entry.group), 0);
            break;
        }

    refreshRows();
    setVisible(true);
    toFront(true);
    grabKeyboardFocus();
}

void WaveBrowser::refreshRows()
{
    rows.clear();
    const auto query = search.getText().trim();
    // 0 means "ALL"; a bank index outside banks also shows every bank.
    const bool oneBank = bank > 0 && bank < banks.size();
    for (const auto& entry : zembrik2::wt::WavetableLibrary::instance().entries()) {
        if (oneBank && entry.group != banks[bank])
            continue;
        // An empty or all-space query keeps every entry; otherwise the name, folder or group must
        // contain it, ignoring case.
        if (query.isNotEmpty() && !entry.name.containsIgnoreCase(query) && !entry.folder.containsIgnoreCase(query)
            && !entry.group.containsIgnoreCase(query))
            continue;
        rows.push_back(entry);
    }
    // The row count is refreshed before the current table is selected, so the index is valid.
    tableList.updateContent();

    const auto& key = currentKey();
    const auto found = std::find_if(rows.begin(), rows.end(), [&key](const auto& r) { return r.key == key; });
    if (found != rows.end()) {
        const int selected = static_cast<int>(found - rows.begin());
        // Selects without scrolling and clears the other selections; the scroll happens on the
        // next line.
        tableList.selectRow(selected, true, true);
        tableList.scrollToEnsureRowIsOnscreen(selected);
    } else {
        tableList.deselectAllRows();
    }
    repaint();
}

void WaveBrowser::chooseFolder()
{
    folderChooser = std::make_unique<juce::FileChooser>("A folder of wavetables (.wav, .vitaltable)",
                                                        juce::File::getSpecialLocation(juce::File::userMusicDirectory),
                                                        juce::String());
    const int mode = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    folderChooser->launchAsync(mode, [safe = juce::Component::SafePointer<WaveBrowser>(this)](const juce::FileChooser& chooser) {
        if (safe != nullptr)
            safe->addFolder(chooser.getResult());
    });
}

void WaveBrowser::addFolder(const juce::File& folder)
{
    // A cancelled chooser gives the default File, which is rejected here.
    if (folder == juce::File() || !folder.isDirectory())
        return; // cancelled, or not a folder
    addWavetableFolder(folder);
    // Rescans and rebuilds banks, resetting bank to the current table's group; the next line
    // overrides that.
    open(oscillator);
    // Looks for a bank named after the folder in upper case, so folder "MyTables" selects bank
    // "MYTABLES" only if a group has that name; otherwise -1 becomes 0, "ALL".
    bank = std::max(banks.indexOf(folder.getFileName().toUpperCase()), 0);
    refreshRows();
    bankList.repaint();
}

juce::String WaveBrowser::titleText() const
{
    // Example: oscillator 1 with 3 rows gives "WAVETABLE FOR OSC 2  -  3 TABLES".
    return "WAVETABLE FOR OSC " + juce::String(oscillator + 1) + "  -  " + juce::String(rows.size())
         + (rows.size() == 1 ? " TABLE" : " TABLES");
}

juce::String WaveBrowser::detailText(const zembrik2::wt::WaveEntry& entry) const
{
    // Inside a bank the group is already the bank's name, so only the folder is shown.
    if (bank != 0)
        return entry.folder;
    return entry.folder.isEmpty() ? entry.group : entry.group + "  " + entry.folder;
}

int WaveBrowser::getNumRows()
{
    return static_cast<int>(rows.size());
}

void WaveBrowser::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= getNumRows())
        return;
    const auto& entry = rows[static_cast<size_t>(row)];
    // The oscillator's current table is drawn inverted, whether or not it is selected.
    const bool current = entry.key == currentKey();
    if (current)
        g.fillAll(dark);
    else if (selected)
        g.fillAll(darkAlpha(0x1a));
    const juce::Colour text = current ? light : dark;

    g.setFont(monoFont(12.0f, 1));
    g.setColour(text);
    g.drawText(entry.name, 10, 0, width - 20, height, juce::Justification::centredLeft, true);

    const auto detail = detailText(entry);
    if (detail.isEmpty())
        return;
    g.setFont(monoFont(9.5f, 2));
    g.setColour(text.withAlpha(static_cast<juce::uint8>(current ? 0x99 : 0x73)));
    // The detail fills the right half of the row, right-aligned 12 px short of its edge.
    drawSpacedText(g, detail,
                   {static_cast<float>(width / 2), 0.0f, static_cast<float>(width / 2 - 12), static_cast<float>(height)},
                   juce::Justification::centredRight, 0.1f);
}

void WaveBrowser::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= getNumRows())
        return;
    // Taken by value, so it does not depend on rows after the calls below.
    const auto entry = rows[static_cast<size_t>(row)];
    if (!processor.setOscWave(oscillator, entry.key))
        showWarning(entry.name, "Zembrik could not read this table.");
    // Redraws so the inverted highlight moves to the newly set table; on failure the old highlight
    // stays.
    tableList.repaint();
    if (onRowClicked)
        onRowClicked();
}

void WaveBrowser::textEditorTextChanged(juce::TextEditor&)
{
    // The list is filtered again on every keystroke.
    refreshRows();
}

void WaveBrowser::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll(light);
    g.setColour(darkAlpha(0x59));
    g.drawRect(0, 0, w, h, 1);

    g.setColour(dark);
    g.setFont(monoFont(16.0f, 1));
    g.drawText(juce::String::fromUTF8("\xc3\x97"), closeMarkArea(), juce::Justification::centred, false);

    g.setFont(monoFont(10.0f, 2));
    g.setColour(darkAlpha(0x8c));
    drawSpacedText(g, titleText(), titleArea().toFloat(), juce::Justification::centredLeft, 0.12f);
}

juce::Rectangle<int> WaveBrowser::closeMarkArea() const
{
    // The close mark is square at most rowHeight wide and shrinks with a small panel: a width of
    // 30 leaves 30 - 24 = 6 px.
    const int bw = std::min(std::max(getWidth() - 2 * margin, 0), rowHeight);
    const int bh = std::min(std::max(getHeight() - 2 * margin, 0), rowHeight);
    return {getWidth() - margin - bw, margin, bw, bh};
}

juce::Rectangle<int> WaveBrowser::titleArea() const
{
    // Depends on resized() having placed the table list.
    const int left = tableList.getX();
    const int right = closeMarkArea().getX() - columnGap;
    return {left, margin, std::max(right - left, 0), rowHeight};
}

bool WaveBrowser::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only a bare Escape closes; with Shift, Ctrl or Alt it returns false so the key goes on to
    // other handlers.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown()
        && !mods.isAltDown()) {
        if (onClose)
            onClose();
        return true;
    }
    return false;
}

void WaveBrowser::resized()
{
    // Example 800 x 500: iw 776, ih 476, sh 26, bw 220, rest 450, gap 8, top 46; the bank column
    // is 220 x 442 at (12, 46) and the table list 546 wide at x 242.
    const int iw = std::max(getWidth() - 2 * margin, 0);
    const int ih = std::max(getHeight() - 2 * margin, 0);
    const int sh = std::min(ih, rowHeight);
    const int bw = std::min(iw, bankWidth);
    // The search field heads the bank column, so that the title beside it stays readable.
    search.setBounds(margin, margin, bw, sh);
    const int rest = ih - sh;
    const int gap = std::min(rest, 8);
    const int top = margin + sh + gap;
    bankList.setBounds(margin, top, bw, rest - gap);
    // The gap between the columns shrinks when the panel is narrower than the bank column plus
    // columnGap.
    const int gx = std::min(iw - bw, columnGap);
    tableList.setBounds(margin + bw + gx, top, iw - bw - gx, rest - gap);
}

} // namespace zembrik2ui
