#include "flight/ZYRNoImageView.h"

#include "ui/Color.h"
#include "ui/Layer.h"
#include "ui/Strings.h"

void ZYRNoImageView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("warningView", warningView_);
    outlets.outlet("warningLabel", warningLabel_);
}

void ZYRNoImageView::awakeFromNib() {
    ZYRView::awakeFromNib();
    if (auto label = warningLabel()) label->setText(ui::localizedString("warning_no_signal"));
    if (auto box = warningView()) {
        const auto& layer = box->layer();
        layer->setCornerRadius(5.0);
        layer->setBorderWidth(1.0);
        layer->setBorderColor(ui::Color::white().withAlpha(0.2));
        layer->setMasksToBounds(true);
    }
}
