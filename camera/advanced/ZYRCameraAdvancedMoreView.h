#pragma once
// The "more" lists: a column of row buttons, one per further camera setting,
// each with an icon, a title and a selection mark. ZYRCameraAdvancedMoreView
// sits in the advanced exposure panel (with a pull-down close handle),
// ZYRCameraFNMoreView in the FN view. A row press goes to the owner, which
// opens the row's extra view and sets the selection; the list keeps no
// camera state beyond the setting objects it is given.

#include <memory>
#include <string>
#include <vector>

#include "camera/settings/ZYRCameraSettingObject.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ZYRWidget/ZYRView.h"

// The no-selection index of the camera lists and value grids.
inline constexpr unsigned kZYRCameraNoSelectionIndex = 2147483647u;

// The rows of a more list: the four outlet collections (in layout order once
// sorted) and the setting objects, row i = object i. Both lists keep one.
class ZYRCameraMoreRows {
public:
    std::vector<std::shared_ptr<ui::Button>> buttonArray;
    std::vector<std::shared_ptr<ui::ImageView>> iconArray;
    std::vector<std::shared_ptr<ui::Label>> titleArray;
    std::vector<std::shared_ptr<ui::View>> selectArray;
    std::vector<ZYRCameraSettingObjectPtr> objectArray;
    unsigned selectedIndex = kZYRCameraNoSelectionIndex;

    void registerOutlets(ui::OutletRegistry& r);
    // Each collection in the order of its views among their superview's subviews.
    void sortBySubviewOrder();
    void setTitles(const std::vector<ZYRCameraSettingObjectPtr>& objects);
    void updateIcons();
    // Fades the marks; false when the index was already selected.
    bool select(unsigned index);
    // The button's row, or -1 when it is not one of the rows.
    int rowOfButton(const ui::Control& button) const;
};

class ZYRCameraAdvancedMoreView;

class ZYRCameraAdvancedMoreViewDelegate {
public:
    virtual ~ZYRCameraAdvancedMoreViewDelegate() = default;
    virtual void advancedMoreViewPressButtonWithIndex(ZYRCameraAdvancedMoreView& view, unsigned index) {
        (void)view; (void)index;
    }
    virtual void advancedMoreViewNeedTurnBack(ZYRCameraAdvancedMoreView& view) { (void)view; }
};

class ZYRCameraAdvancedMoreView : public ZYRView {
public:
    std::string className() const override { return "ZYRCameraAdvancedMoreView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void viewDidInit() override;

    const std::vector<std::shared_ptr<ui::Button>>& buttonArray() const { return rows_.buttonArray; }
    const std::vector<std::shared_ptr<ui::ImageView>>& iconArray() const { return rows_.iconArray; }
    const std::vector<std::shared_ptr<ui::Label>>& titleArray() const { return rows_.titleArray; }
    const std::vector<std::shared_ptr<ui::View>>& selectArray() const { return rows_.selectArray; }
    const std::vector<ZYRCameraSettingObjectPtr>& objectArray() const { return rows_.objectArray; }
    // Stores the objects, then titles and icons.
    void setObjectArray(std::vector<ZYRCameraSettingObjectPtr> objects);
    void setTitlesWithCameraSettingObjectArray(const std::vector<ZYRCameraSettingObjectPtr>& objects);
    void updateUI();

    unsigned selectedIndex() const { return rows_.selectedIndex; }
    void setSelectedIndex(unsigned index);

    std::shared_ptr<ui::Button> pullDownButton() const { return pullDownButton_.lock(); }
    std::shared_ptr<ui::View> pullDownHighlightedView() const { return pullDownHighlightedView_.lock(); }

    std::shared_ptr<ZYRCameraAdvancedMoreViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRCameraAdvancedMoreViewDelegate> d) { delegate_ = std::move(d); }

    // The row buttons' action and the pull-down handle's.
    void pressButton(ui::Control& sender);
    void pullDownAction();

private:
    ZYRCameraMoreRows rows_;
    std::weak_ptr<ui::Button> pullDownButton_;
    std::weak_ptr<ui::View> pullDownHighlightedView_;
    std::weak_ptr<ZYRCameraAdvancedMoreViewDelegate> delegate_;
};
