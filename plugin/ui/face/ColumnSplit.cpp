/*
 * Sets shouldBreakAfter on top-level menu items so the menu fills at most style.columns columns
 * with its tallest column as short as possible. Items are grouped into blocks that must stay
 * together and each block's height is summed. A dynamic program over prefix sums then picks the
 * contiguous split, and walking its recorded cuts back from the end marks the breaks.
 */
#include "ui/face/ColumnSplit.h"

#include <vector>

namespace zembrik2ui::face {

void splitIntoColumns(juce::PopupMenu& menu, const ListStyle& style)
{
    if (style.columns <= 1)
        return;

    // Blocks of whole items: a block ends where the next one starts.
    std::vector<juce::PopupMenu::Item*> items;
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
        items.push_back(&it.getItem());

    bool hasHeaders = false;
    for (const auto* item : items)
        hasHeaders = hasHeaders || item->isSectionHeader;

    std::vector<juce::PopupMenu::Item*> lastItemOfBlock;
    std::vector<long> heights;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& item = *items[i];
        const float height = item.isSectionHeader ? listSectionHeaderHeight
                           : item.isSeparator     ? listSeparatorHeight
                                                  : listItemHeight(style);
        // A block starts at the first item, at each section header, or at every item when the menu
        // has no headers.
        if (i == 0 || ! hasHeaders || item.isSectionHeader) {
            heights.push_back(0);
            lastItemOfBlock.push_back(nullptr);
        }
        heights.back() += (long) height;
        lastItemOfBlock.back() = items[i];
    }

    const int n = (int) heights.size();
    const int k = std::min(style.columns, n);
    if (n <= 1)
        return;

    std::vector<long> prefix((size_t) n + 1, 0);
    for (int i = 0; i < n; ++i)
        prefix[(size_t) i + 1] = prefix[(size_t) i] + heights[(size_t) i];

    // best[j][i]: the shortest tallest column when the first i blocks fill j columns;
    // cut[j][i]: where the last of those columns starts.
    constexpr long unreachable = 1000000000L;
    std::vector<std::vector<long>> best((size_t) k + 1, std::vector<long>((size_t) n + 1, unreachable));
    std::vector<std::vector<int>> cut((size_t) k + 1, std::vector<int>((size_t) n + 1, 0));
    best[0][0] = 0;
    for (int j = 1; j <= k; ++j)
        for (int i = j; i <= n; ++i)
            for (int p = j - 1; p < i; ++p) {
                // This is the cost of making blocks p to i-1 the j-th column. With heights 30, 20,
                // 20, 30 and two columns, prefix is 0, 30, 50, 70, 100, and p = 2 gives max(50,
                // 50) = 50, the best split.
                const long cost = std::max(prefix[(size_t) i] - prefix[(size_t) p], best[(size_t) j - 1][(size_t) p]);
                if (cost < best[(size_t) j][(size_t) i]) {
                    best[(size_t) j][(size_t) i] = cost;
                    cut[(size_t) j][(size_t) i] = p;
                }
            }

    int i = n;
    for (int j = k; j >= 2; --j) {
        const int p = cut[(size_t) j][(size_t) i];
        // Column j starts at block p, so the break goes after the last item of block p - 1; p is
        // at least j - 1, so at least 1 here.
        lastItemOfBlock[(size_t) p - 1]->shouldBreakAfter = true;
        i = p;
    }
}

} // namespace zembrik2ui::face
