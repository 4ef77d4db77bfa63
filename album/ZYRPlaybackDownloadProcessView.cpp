/*
 * Switches one panel between two faces that exclude each other: a lone message, or a title with
 * progress bar and close button. The bar itself holds the progress value, and the close button
 * only reports to the delegate. Each outlet is checked before use, so a layout that lacks one
 * loses just that part.
 */
#include "album/ZYRPlaybackDownloadProcessView.h"

#include "ZYRWidget/ZYRProgressView.h"
#include "album/ZYRPlayBackModel.h"
#include "ui/Button.h"
#include "ui/Label.h"

void ZYRPlaybackDownloadProcessView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("infoTitleLabel", infoTitleLabel_);
    outlets.outlet("messageLabel", messageLabel_);
    outlets.outlet("processView", processView_);
    outlets.outlet("processLabel", processLabel_);
    outlets.outlet("backgroundView", backgroundView_);
    outlets.outlet("closeButton", closeButton_);
    outlets.action("closeAction", [this](ui::Control&, const ui::Event*) { closeAction(); });
}

void ZYRPlaybackDownloadProcessView::viewDidInit() {
    // The first subview is stretched over the whole panel; a panel without subviews is left as it
    // is.
    if (!subviews().empty()) subviews().front()->setFrame(bounds());
    if (auto bar = processView()) {
        bar->setTrackColor(ui::Color(1, 1, 1, 0.15));
        bar->setProgressColor(ui::Color::fromHexString("#2FA8E0"));
    }
    setProcess(0);
    if (auto bg = backgroundView()) {
        bg->layer()->setCornerRadius(kCornerRadius);
        bg->layer()->setBorderWidth(1);
        bg->layer()->setBorderColor(ui::Color(1, 1, 1, 0.2));
        bg->setClipsToBounds(true);
    }
    // Starting on the progress face sets every hidden flag explicitly, so the layout's own flags
    // for these views don't matter.
    changeToDownloadProcess();
}

void ZYRPlaybackDownloadProcessView::setProcess(float value) {
    // Out-of-range values are clamped first, so 1.2 reaches the bar as 1. The false asks for no
    // animation.
    if (auto bar = processView()) bar->setProgress(ZYRPlayBackModel::clampProcess(value), false);
}

float ZYRPlaybackDownloadProcessView::process() const {
    auto bar = processView();
    return bar ? bar->progress() : 0;
}

// Must stay the exact mirror of changeToDownloadProcess: a view switched in only one of them would
// remain on screen with the wrong face.
void ZYRPlaybackDownloadProcessView::changeToShowMessage() {
    showsMessage_ = true;
    if (auto l = messageLabel()) l->setHidden(false);
    if (auto b = processView()) b->setHidden(true);
    if (auto l = infoTitleLabel()) l->setHidden(true);
    if (auto b = closeButton()) b->setHidden(true);
}

void ZYRPlaybackDownloadProcessView::changeToDownloadProcess() {
    showsMessage_ = false;
    if (auto l = messageLabel()) l->setHidden(true);
    if (auto b = processView()) b->setHidden(false);
    if (auto l = infoTitleLabel()) l->setHidden(false);
    if (auto b = closeButton()) b->setHidden(false);
}

void ZYRPlaybackDownloadProcessView::closeAction() {
    // The panel neither hides itself nor stops a download here; both are left to the delegate, and
    // without one the tap has no effect.
    if (auto d = delegate_.lock()) d->processViewDidClickClose(*this);
}
