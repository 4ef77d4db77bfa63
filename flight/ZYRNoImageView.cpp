/*
 * Fits the warning box and its text to whatever size the notice is given, and sets the text and
 * border once on loading.
 */
#include "flight/ZYRNoImageView.h"

#include <algorithm>

#include "ui/Color.h"
#include "ui/Layer.h"
#include "ui/Strings.h"

void ZYRNoImageView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("warningView", warningView_);
    outlets.outlet("warningLabel", warningLabel_);
}

namespace {
constexpr double kTextMargin = 8;
}  // namespace

void ZYRNoImageView::layoutSubviews() {
    ZYRView::layoutSubviews();
    const ui::Rect b = bounds();
    if (auto box = warningView()) box->setFrame(b);
    // The margin comes off both sides, and the width stops at zero: a notice 12 wide would
    // otherwise give 12 - 16 = -4.
    if (auto label = warningLabel())
        label->setFrame({kTextMargin, 0, std::max(0.0, b.size.width - 2 * kTextMargin), b.size.height});
}

void ZYRNoImageView::awakeFromNib() {
    ZYRView::awakeFromNib();
    if (auto label = warningLabel()) label->setText(ui::localizedString("warning_no_signal"));
    if (auto box = warningView()) {
        const auto& layer = box->layer();
        layer->setCornerRadius(5.0);
        layer->setBorderWidth(1.0);
        layer->setBorderColor(ui::Color::white().withAlpha(0.2));
        // Clips the box's content to its rounded corners.
        layer->setMasksToBounds(true);
    }
}
