#include "ui/face/ShowList.h"

#include "ui/face/ColumnSplit.h"
#include "ui/face/ListLook.h"

#include <memory>

namespace zembrik2ui::face {
namespace {

juce::Component* findListParent(juce::Component& target)
{
    for (auto* ancestor = target.getParentComponent(); ancestor != nullptr;
         ancestor = ancestor->getParentComponent())
        for (auto* child : ancestor->getChildren())
            if (child->getName() == listParentName) {
                child->toFront(false);
                return child;
            }
    return nullptr;
}

} // namespace

void showList(juce::PopupMenu menu, juce::Component& target, const ListStyle& style,
              std::function<void(int)> onResult)
{
    auto look = std::make_shared<ListLook>(style);
    menu.setLookAndFeel(look.get());
    splitIntoColumns(menu, style);

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent(&target)
                             .withParentComponent(findListParent(target))
                             .withStandardItemHeight((int) listItemHeight(style));

    // The callback keeps the look alive until the menu window has gone.
    menu.showMenuAsync(options, [look, onResult = std::move(onResult)](int result) {
        if (onResult)
            onResult(result);
    });
}

} // namespace zembrik2ui::face
