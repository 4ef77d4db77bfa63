#pragma once
// The strip's reusable item: it only hosts one card, which the strip owns.

#include <memory>
#include <string>

#include "ui/CollectionViewCell.h"

class ZYRVETemplateCellContainer : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "cell";

    std::string className() const override { return "ZYRVETemplateCellContainer"; }
    // Empties the item: no subviews, subviews resized with it, not clipped,
    // clear background.
    void resetView();
    // Empties the item and puts the card in at its top left, keeping its size.
    void host(const std::shared_ptr<ui::View>& card);
};
