/*
 * Shows a warning through JUCE's asynchronous message box, so the caller returns at once.
 */
#include "ui/kit/WarningBox.h"

namespace zembrik2ui {

void showWarningBox(const juce::String& title, const juce::String& text)
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, text, "OK");
}

} // namespace zembrik2ui
