/*
 * Declares the dialog and the delegate that receives its three buttons. The owner sets a delegate
 * and picks the question with setType; on a callback it can read type() to learn what was
 * answered, and it must hide the dialog itself.
 */
#pragma once
// The playback screen's confirmation dialog for deleting and downloading
// the shown file or the selected files.

#include <memory>

#include "ZYRWidget/ZYRView.h"

namespace ui {
class Button;
class Label;
}  // namespace ui
class ZYRPlayBackDeleteAlertView;

// The methods have empty bodies, so a receiver overrides just the answers it cares about. A
// misspelt method without override would therefore compile and never be called.
class ZYRPlayBackDeleteAlertViewDelegate {
public:
    virtual ~ZYRPlayBackDeleteAlertViewDelegate() = default;
    virtual void confirmDeleteButtonActionInZYRPlayBackDeleteAlertView(ZYRPlayBackDeleteAlertView& view) { (void)view; }
    virtual void cancelDeleteButtonActionInZYRPlayBackDeleteAlertView(ZYRPlayBackDeleteAlertView& view) { (void)view; }
    virtual void backButtonActionInZYRPlayBackDeleteAlertView(ZYRPlayBackDeleteAlertView& view) { (void)view; }
};

class ZYRPlayBackDeleteAlertView : public ZYRView {
public:
    static constexpr float kCornerRadius = 5;

    std::string className() const override { return "ZYRPlayBackDeleteAlertView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    // Held weakly, so the caller must keep the delegate alive elsewhere; once its last owner goes,
    // presses have no effect beyond logging.
    void setDelegate(std::weak_ptr<ZYRPlayBackDeleteAlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
    int type() const { return type_; }
    // 0..3 set the title (delete one, delete the selection, download one, download the selection).
    void setType(int type);

    void confirmAction();
    void cancelAction();
    void backAction();

    std::shared_ptr<ui::Button> confirmDeleteButton() const { return confirmDeleteButton_.lock(); }
    std::shared_ptr<ui::Button> cancelDeleteButton() const { return cancelDeleteButton_.lock(); }
    std::shared_ptr<ui::Label> titleView() const { return titleView_.lock(); }

private:
    std::weak_ptr<ZYRPlayBackDeleteAlertViewDelegate> delegate_;
    // 0 is a real question, the single-file delete, not a "none" value.
    int type_ = 0;
    std::weak_ptr<ui::Button> confirmDeleteButton_, cancelDeleteButton_;
    std::weak_ptr<ui::View> topBgView_, bottomBgView_;
    std::weak_ptr<ui::Label> titleView_;
};
