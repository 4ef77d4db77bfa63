#pragma once
// The bar under the timeline while a section or a template slot is
// selected: tabs on the left (the filter tab, which toggles), action buttons
// flush right (edit, delete). It lays its controls out itself, on frame
// changes only, and reports every tap with the control's action code.
// Built from its layout resource: ZYRView::create<ZYRVESegmentToolbar>().
// Main thread only.

#include <memory>
#include <vector>

#include "ZYRWidget/ZYRView.h"

namespace ui {
class Button;
class Control;
}  // namespace ui

// A control's action code, held as its tag: codes below 3 are tabs.
enum SegmentToolbarAction : unsigned {
    SegmentToolbarActionFilter = 1,
    SegmentToolbarActionEdit = 3,
    SegmentToolbarActionDelete = 4,
};

enum class ZYRVESegmentToolbarCall { veToolbarAction };

// Every call is optional: the toolbar makes one only when `respondsToCall` says the delegate takes it.
class ZYRVESegmentToolbarDelegate {
public:
    virtual ~ZYRVESegmentToolbarDelegate() = default;
    virtual bool respondsToCall(ZYRVESegmentToolbarCall) const { return false; }
    // The tapped control (a tab already shows its new selected state) and its code.
    virtual void veToolbarAction(ui::Button& /*control*/, unsigned /*action*/) {}
};

class ZYRVESegmentToolbar : public ZYRView {
public:
    // Left and right margins and the gap between controls.
    static constexpr double kSpacing = 16;
    // Codes below this are tabs.
    static constexpr unsigned kFirstButtonCode = 3;

    std::string className() const override { return "ZYRVESegmentToolbar"; }
    // Under the class's name, for layouts that name it.
    static void registerClass();
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    // Lays the controls out again when the frame differs from the last layout's.
    void setFrame(const ui::Rect& frame) override;

    void setDelegate(std::weak_ptr<ZYRVESegmentToolbarDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ZYRVESegmentToolbarDelegate> delegate() const { return delegate_.lock(); }

    // A tap on a control (anything but a button is ignored).
    void buttonAction(ui::Control& control);
    // The whole right group hidden or shown.
    void hideRightButtons(bool hide);
    // 3 the edit button, 4 the delete button, other codes no button; the
    // right row is rebuilt from the shown buttons (edit before delete) and laid out.
    void hideButton(unsigned code, bool hide);
    void unselectAllTab();
    // Code 1: YES selects the filter tab (the other tabs deselected), NO
    // deselects it; no delegate call. Other codes do nothing.
    void setTab(unsigned code, bool selected);

    const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
    std::shared_ptr<ui::View> contentView() const { return contentView_.lock(); }
    std::shared_ptr<ui::View> leftTab() const { return leftTab_.lock(); }
    std::shared_ptr<ui::View> rightGroup() const { return rightGroup_.lock(); }
    std::shared_ptr<ui::Button> filterBtn() const { return filterBtn_.lock(); }
    std::shared_ptr<ui::Button> editBtn() const { return editBtn_.lock(); }
    std::shared_ptr<ui::Button> deleteBtn() const { return deleteBtn_.lock(); }
    const ui::Rect& lastFrame() const { return lastFrame_; }
    const std::vector<std::shared_ptr<ui::Button>>& leftTabViewList() const { return leftTabViewList_; }
    const std::vector<std::shared_ptr<ui::Button>>& rightButtonViewList() const { return rightButtonViewList_; }
    const std::vector<std::shared_ptr<ui::Button>>& rightButtonAllViewList() const { return rightButtonAllViewList_; }

private:
    void manageButtons();

    std::weak_ptr<ZYRVESegmentToolbarDelegate> delegate_;
    std::shared_ptr<ui::View> containerView_;
    std::weak_ptr<ui::View> contentView_;
    std::weak_ptr<ui::View> leftTab_;
    std::weak_ptr<ui::View> rightGroup_;
    std::weak_ptr<ui::Button> deleteBtn_;
    std::weak_ptr<ui::Button> editBtn_;
    std::weak_ptr<ui::Button> filterBtn_;
    bool setUp_ = false;
    ui::Rect lastFrame_;
    std::vector<std::shared_ptr<ui::Button>> leftTabViewList_;
    std::vector<std::shared_ptr<ui::Button>> rightButtonViewList_;
    std::vector<std::shared_ptr<ui::Button>> rightButtonAllViewList_;
};
