/*
 * Shows the text that belongs to a card error: the model turns the type into a key, and the key's
 * localized string goes into the label.
 */
#include "album/ZYRPlaybackErrorView.h"

#include "album/ZYRPlayBackModel.h"
#include "ui/Label.h"
#include "ui/Strings.h"

void ZYRPlaybackErrorView::registerOutlets(ui::OutletRegistry& outlets) { outlets.outlet("errorLabel", errorLabel_); }

void ZYRPlaybackErrorView::viewDidInit() {
    if (!subviews().empty()) subviews().front()->setFrame(bounds());
}

void ZYRPlaybackErrorView::setErrorType(int type) {
    errorType_ = type;
    const auto key = ZYRPlayBackModel::errorTextKey(type);
    // A type without a key leaves the previous text standing, although errorType() already returns
    // the new type.
    if (!key) return;
    if (auto label = errorLabel()) label->setText(ui::localizedString(*key));
}
