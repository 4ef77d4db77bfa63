/*
 * Declares the panel and the delegate that hears its close button. The owner picks a face with the
 * two changeTo methods and feeds progress through setProcess. Delegate and outlets are held
 * weakly, so the panel keeps none of them alive.
 */
#pragma once
// The download progress panel of the playback screen: a title, a bar and a
// close button, or (on a slave controller) a message alone.

#include <memory>

#include "ZYRWidget/ZYRView.h"

namespace ui {
class Button;
class Label;
}  // namespace ui
class ZYRProgressView;
class ZYRPlaybackDownloadProcessView;

class ZYRPlaybackDownloadProcessViewDelegate {
public:
    virtual ~ZYRPlaybackDownloadProcessViewDelegate() = default;
    // The empty body makes the callback optional for a delegate; the panel is passed so that one
    // delegate can tell several apart.
    virtual void processViewDidClickClose(ZYRPlaybackDownloadProcessView& view) { (void)view; }
};

class ZYRPlaybackDownloadProcessView : public ZYRView {
public:
    static constexpr double kCornerRadius = 5;

    std::string className() const override { return "ZYRPlaybackDownloadProcessView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    void setDelegate(std::weak_ptr<ZYRPlaybackDownloadProcessViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Clamped to 0..1.
    void setProcess(float value);
    // Read back from the bar, so it is the clamped value, and 0 when there is no bar.
    float process() const;
    void changeToShowMessage();
    void changeToDownloadProcess();
    bool showsMessage() const { return showsMessage_; }
    void closeAction();

    // These getters return null when the outlet was not connected or its view is gone, so callers
    // must test the result.
    std::shared_ptr<ui::Label> infoTitleLabel() const { return infoTitleLabel_.lock(); }
    std::shared_ptr<ui::Label> messageLabel() const { return messageLabel_.lock(); }
    std::shared_ptr<ZYRProgressView> processView() const { return processView_.lock(); }
    std::shared_ptr<ui::Button> closeButton() const { return closeButton_.lock(); }
    std::shared_ptr<ui::View> backgroundView() const { return backgroundView_.lock(); }

private:
    std::weak_ptr<ZYRPlaybackDownloadProcessViewDelegate> delegate_;
    // Written only by the two changeTo methods, which keeps it in step with the hidden flags they
    // set.
    bool showsMessage_ = false;
    std::weak_ptr<ui::Label> infoTitleLabel_, messageLabel_, processLabel_;
    std::weak_ptr<ZYRProgressView> processView_;
    std::weak_ptr<ui::View> backgroundView_;
    std::weak_ptr<ui::Button> closeButton_;
};
