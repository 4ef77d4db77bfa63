#include "editor/ZYRVETemplateCellContainer.h"

#include <vector>

#include "fnd/ThreadCheck.h"

void ZYRVETemplateCellContainer::resetView() {
    ZYR_ASSERT_MAIN_THREAD();
    const auto& content = contentView();
    const std::vector<std::shared_ptr<ui::View>> old = content->subviews();
    for (const auto& v : old) v->removeFromSuperview();
    content->setAutoresizesSubviews(true);
    content->setClipsToBounds(false);
    content->setBackgroundColor(ui::Color::clear());
    setAutoresizesSubviews(true);
    setClipsToBounds(false);
    setBackgroundColor(ui::Color::clear());
}

void ZYRVETemplateCellContainer::host(const std::shared_ptr<ui::View>& card) {
    resetView();
    if (!card) return;
    // A card moves from the item that showed it before.
    card->removeFromSuperview();
    // The item is the card's size; an item not laid out yet is empty, and a
    // card squeezed to nothing would not grow back in proportion.
    card->setFrame({{0, 0}, card->frame().size});
    card->setAutoresizingMask(ui::AutoresizingNone);
    contentView()->addSubview(card);
}
