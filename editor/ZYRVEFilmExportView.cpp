/*
 * Presents a running export's percentage, bar and cancel button. Setting the progress value only
 * stores it; updateUI must follow to copy it and post the drawing to the main queue. A cancel goes
 * through the delegate and then closes the view.
 */
#include "editor/ZYRVEFilmExportView.h"

#include <cmath>

#include "dispatch/Dispatch.h"
#include "fnd/Format.h"
#include "ui/Strings.h"

std::shared_ptr<ZYRVEFilmExportView> ZYRVEFilmExportView::create() {
    auto view = std::make_shared<ZYRVEFilmExportView>();
    if (!view->initWithDefaultNib()) return nullptr;
    return view;
}

void ZYRVEFilmExportView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRAlertView::registerOutlets(outlets);
    outlets.outlet("progressLabel", progressLabel_);
    outlets.outlet("progressView", progressView_);
    outlets.outlet("cancelBtn", cancelBtn_);
    outlets.action("cancelButtonAction:", [this](ui::Control&, const ui::Event*) { cancelButtonAction(); });
}

void ZYRVEFilmExportView::viewDidInit() {
    ZYRAlertView::viewDidInit();
    layer()->setCornerRadius(5);
    setClipsToBounds(true);
    if (auto cancel = cancelBtn()) cancel->setTitle(ui::localizedString("ve_compose_cancel"), ui::ControlStateNormal);
}

std::string ZYRVEFilmExportView::percentText(float progress) {
    // Truncation rounds down, so 0.999 reads 99 and only a full 1.0 reads 100; 0.29 as a float
    // lies just below 0.29 and gives 28.
    return fnd::format(ui::localizedString("ve_compose_percent"), int(std::trunc(double(progress) * 100)));
}

void ZYRVEFilmExportView::updateUI() {
    std::weak_ptr<ui::Responder> weak = weak_from_this();
    // Copied now, so the queued block draws the value of this call even if the field changes
    // before it runs.
    float progress = progressValue_;
    dispatch::asyncMain([weak, progress] {
        auto self = std::static_pointer_cast<ZYRVEFilmExportView>(weak.lock());
        if (!self) return;
        if (auto label = self->progressLabel()) label->setText(percentText(progress));
        if (auto bar = self->progressView()) bar->setProgress(progress);
    });
}

void ZYRVEFilmExportView::cancelButtonAction() {
    if (auto d = delegate()) d->ZYR_alertViewClickedButtonAtIndex(*this, 0);
    close();
}
