/*
 * Declares a list view whose rows live in one ZYRCameraMoreRows value, and the delegate that hears
 * its presses. Readers hand out that value's fields, writers go through the rows so that titles,
 * icons and selection follow, and a press leaves as a row index without changing the selection
 * here.
 */
#pragma once
// The FN view's twin of the advanced panel's more list (no close handle).

#include <memory>
#include <string>
#include <vector>

#include "camera/advanced/ZYRCameraAdvancedMoreView.h"

class ZYRCameraFNMoreView;

class ZYRCameraFNMoreViewDelegate {
public:
    virtual ~ZYRCameraFNMoreViewDelegate() = default;
    // The empty body lets a delegate ignore presses; the casts only quiet unused-parameter
    // warnings.
    virtual void FNMoreViewPressButtonWithIndex(ZYRCameraFNMoreView& view, unsigned index) { (void)view; (void)index; }
};

class ZYRCameraFNMoreView : public ZYRView {
public:
    std::string className() const override { return "ZYRCameraFNMoreView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void viewDidInit() override;

    // These references point into rows_, so they must not outlive the view.
    const std::vector<std::shared_ptr<ui::Button>>& buttonArray() const { return rows_.buttonArray; }
    const std::vector<std::shared_ptr<ui::ImageView>>& iconArray() const { return rows_.iconArray; }
    const std::vector<std::shared_ptr<ui::Label>>& titleArray() const { return rows_.titleArray; }
    const std::vector<std::shared_ptr<ui::View>>& selectArray() const { return rows_.selectArray; }
    const std::vector<ZYRCameraSettingObjectPtr>& objectArray() const { return rows_.objectArray; }
    void setObjectArray(std::vector<ZYRCameraSettingObjectPtr> objects);
    void setTitlesWithCameraSettingObjectArray(const std::vector<ZYRCameraSettingObjectPtr>& objects);
    void updateUI();

    unsigned selectedIndex() const { return rows_.selectedIndex; }
    void setSelectedIndex(unsigned index);

    // Null once the delegate is gone, so callers test it before use.
    std::shared_ptr<ZYRCameraFNMoreViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRCameraFNMoreViewDelegate> d) { delegate_ = std::move(d); }

    void pressButton(ui::Control& sender);

private:
    ZYRCameraMoreRows rows_;
    std::weak_ptr<ZYRCameraFNMoreViewDelegate> delegate_;
};
