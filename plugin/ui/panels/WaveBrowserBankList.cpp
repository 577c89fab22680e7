// The browser's bank column.
#include "ui/panels/WaveBrowser.h"

#include "ui/kit/Fonts.h"
#include "ui/kit/Label.h"
#include "wavetables/WavetableLibrary.h"

#include <algorithm>

namespace zembrik2ui {

WaveBrowser::BankList::BankList(WaveBrowser& b) : browser(b) {}

void WaveBrowser::BankList::paint(juce::Graphics& g)
{
    const int w = getWidth();
    // The "+ ADD FOLDER" row sits just after the last bank, so the loop runs one row past banks.
    const int addRow = browser.banks.size();
    // Fetched on every paint to give each bank's table count.
    const auto entries = zembrik2::wt::WavetableLibrary::instance().entries();
    const auto mouse = getMouseXYRelative();
    const bool mouseInside = isMouseOver();

    for (int r = 0; r <= addRow; ++r) {
        const int y = rowHeight * r;
        // Hover is worked out from the mouse position here, which is why mouseMove and mouseExit
        // only repaint.
        const bool hover = mouseInside && mouse.x >= 0 && mouse.x < w && mouse.y >= y && mouse.y < y + rowHeight;
        const bool chosen = r == browser.bank;
        juce::Colour text = r == addRow ? darkAlpha(0x8c) : dark;
        if (chosen) {
            g.setColour(dark);
            g.fillRect(0, y, w, rowHeight);
            text = light;
        } else if (hover) {
            g.setColour(darkAlpha(0x14));
            g.fillRect(0, y, w, rowHeight);
        }

        const auto row = juce::Rectangle<float>(10.0f, static_cast<float>(y), static_cast<float>(std::max(w - 10, 0)),
                                                static_cast<float>(rowHeight));
        g.setColour(text);
        g.setFont(monoFont(11.0f, 2));
        drawSpacedText(g, r == addRow ? juce::String("+ ADD FOLDER") : browser.banks[r], row,
                       juce::Justification::centredLeft, 0.1f);

        // The chosen row shows no count; "ALL" counts every entry and each other bank counts
        // entries whose group equals its name.
        if (r < addRow && !chosen) {
            const auto& name = browser.banks[r];
            const auto count = r == 0 ? entries.size()
                                      : static_cast<size_t>(std::count_if(entries.begin(), entries.end(),
                                                                          [&name](const auto& e) { return e.group == name; }));
            g.setColour(darkAlpha(0x73));
            g.setFont(monoFont(10.0f, 1));
            g.drawText(juce::String(count), 0, y, std::max(w - 10, 0), rowHeight, juce::Justification::centredRight, false);
        }
    }
}

void WaveBrowser::BankList::mouseUp(const juce::MouseEvent& e)
{
    // Integer division maps y 0..23 to row 0, 24..47 to row 1, and so on.
    const int r = e.y / rowHeight;
    // Rows below "+ ADD FOLDER" and releases outside the column are ignored.
    if (r > browser.banks.size() || !getLocalBounds().contains(e.getPosition()))
        return;
    if (r < browser.banks.size()) {
        browser.bank = r;
        browser.refreshRows();
        // The browser repaints too, since the title's table count changes with the bank.
        browser.repaint();
    } else {
        browser.chooseFolder();
    }
}

void WaveBrowser::BankList::mouseMove(const juce::MouseEvent&)
{
    // Every move repaints so the hover highlight follows the mouse.
    repaint();
}

void WaveBrowser::BankList::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

} // namespace zembrik2ui
