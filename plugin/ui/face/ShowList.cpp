#include "ui/face/ShowList.h"

#include "ui/face/ColumnSplit.h"
#include "ui/face/ListLook.h"

#include <memory>

namespace zembrik2ui::face {

juce::Component* findListLayer(juce::Component& target)
{
    for (auto* ancestor = target.getParentComponent(); ancestor != nullptr;
         ancestor = ancestor->getParentComponent())
        for (auto* child : ancestor->getChildren())
            if (child->getName() == listParentName)
                return child;
    return nullptr;
}

void showList(juce::PopupMenu menu, juce::Component& target, const ListStyle& style,
              std::function<void(int)> onResult)
{
    auto look = std::make_shared<ListLook>(style);
    menu.setLookAndFeel(look.get());
    splitIntoColumns(menu, style);

    auto* layer = findListLayer(target);
    if (layer != nullptr)
        layer->toFront(false);

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent(&target)
                             .withParentComponent(layer)
                             .withStandardItemHeight((int) listItemHeight(style));

    // The callback keeps the look alive until the menu window has gone.
    menu.showMenuAsync(options, [look, onResult = std::move(onResult)](int result) {
        if (onResult)
            onResult(result);
    });

    // JUCE marks the list's window opaque, and then fills it white, wherever the desktop
    // cannot show see-through windows, which on Linux is always. Inside the editor nothing
    // stands in the way of a transparent window: only the card shows.
    if (layer != nullptr)
        for (auto* child : layer->getChildren())
            if (&child->getLookAndFeel() == look.get())
                child->setOpaque(false);
}

} // namespace zembrik2ui::face
