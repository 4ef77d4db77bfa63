#pragma once
// The editor's film export in progress: the percentage, a bar and a cancel
// button, as one of the kit's alerts. The editor screen feeds it the
// engine's progress and is its alert delegate (the cancel is index 0).
// Main thread only; progress may be handed over from any thread.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRAlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ProgressView.h"

class ZYRVEFilmExportView : public ZYRAlertView {
public:
    // The tag the editor screen gives it.
    static constexpr int kTag = 1;

    // From its layout resource; null when it does not load.
    static std::shared_ptr<ZYRVEFilmExportView> create();
    std::string className() const override { return "ZYRVEFilmExportView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    float progressValue() const { return progressValue_; }
    void setProgressValue(float progress) { progressValue_ = progress; }
    // Shows the progress on the main queue, while the view lives.
    void updateUI();
    // Tells the delegate (index 0) and closes.
    void cancelButtonAction();

    std::shared_ptr<ui::Label> progressLabel() const { return progressLabel_.lock(); }
    std::shared_ptr<ui::ProgressView> progressView() const { return progressView_.lock(); }
    std::shared_ptr<ui::Button> cancelBtn() const { return cancelBtn_.lock(); }

    // "ve_compose_percent" with the progress × 100 truncated.
    static std::string percentText(float progress);

private:
    std::weak_ptr<ui::Label> progressLabel_;
    std::weak_ptr<ui::ProgressView> progressView_;
    float progressValue_ = 0;
    std::weak_ptr<ui::Button> cancelBtn_;
};
