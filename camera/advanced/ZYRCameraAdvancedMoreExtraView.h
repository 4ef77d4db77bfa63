#pragma once
// The values of one setting in a two-column grid, the current value marked;
// from ten values on (eight for the digital filter) the grid scrolls in a
// window of three and a half rows. A touch on another value asks the owner
// to write it; the mark moves only when the camera's value comes back
// (updateHighlighted). It writes nothing itself.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camera/advanced/ZYRCameraAdvancedMoreExtraViewCell.h"
#include "camera/settings/ZYRCameraSettingObject.h"
#include "ui/Color.h"
#include "ui/ScrollView.h"
#include "ZYRWidget/ZYRView.h"

class ZYRCameraAdvancedMoreExtraView;

// The no-selection index of the value grids.
inline constexpr int kZYRMoreExtraNoSelection = 2147483647;

class ZYRCameraAdvancedMoreExtraViewDelegate {
public:
    virtual ~ZYRCameraAdvancedMoreExtraViewDelegate() = default;
    // The pilot touched a value other than the current one.
    virtual void advancedMoreExtraViewObject(ZYRCameraAdvancedMoreExtraView& view,
                                             const ZYRCameraSettingObjectPtr& object, unsigned index) {
        (void)view; (void)object; (void)index;
    }
};

class ZYRCameraAdvancedMoreExtraView : public ZYRView, public ZYRCameraAdvancedMoreExtraViewCellDelegate {
public:
    std::string className() const override { return "ZYRCameraAdvancedMoreExtraView"; }
    void registerOutlets(ui::OutletRegistry& r) override;

    // initWithSettingObject: the class's layout, initView, the object, then
    // the custom page of the variants that have one.
    template <class T = ZYRCameraAdvancedMoreExtraView>
    static std::shared_ptr<T> initWithSettingObject(const ZYRCameraSettingObjectPtr& object) {
        auto v = ZYRView::create<T>();
        if (!v) return nullptr;
        v->initView();
        v->setSettingObject(object);
        v->initCustomView();
        return v;
    }

    std::shared_ptr<ui::ScrollView> moreExtraViewContinerView() const { return moreExtraViewContinerView_.lock(); }
    std::shared_ptr<ui::View> moreExtraContentView() const { return moreExtraContentView_.lock(); }

    ZYRCameraSettingObjectPtr settingObject() const { return settingObject_.lock(); }
    void setSettingObject(const ZYRCameraSettingObjectPtr& object);

    const std::vector<ZYRCameraAdvancedMoreExtraViewCellPtr>& cellArray() const { return cellArray_; }
    const std::vector<std::shared_ptr<ui::View>>& lineArray() const { return lineArray_; }
    ui::Size cellSize() const { return cellSize_; }
    ui::Rect originFrame() const { return originFrame_; }
    int selectedIndex() const { return selectedIndex_; }

    std::shared_ptr<ZYRCameraAdvancedMoreExtraViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRCameraAdvancedMoreExtraViewDelegate> d) { delegate_ = std::move(d); }

    void initView();
    virtual void initCustomView() {}
    virtual void refreshCells();
    virtual void updateHighlighted();
    void buttonTouched(ZYRCameraAdvancedMoreExtraViewCell& cell) override;

protected:
    // Empties the grid and makes one cell per value at the frame given for its index.
    void rebuildCells(const std::function<ui::Rect(unsigned)>& frameOfIndex);
    void addLine(const ui::Rect& frame, const ui::Color& color);
    // Content height `grid`, window height `visible`.
    void applyGridHeight(float grid, float visible);
    // The cell's index, or -1 when it is not one of this grid's.
    int indexOfCell(const ZYRCameraAdvancedMoreExtraViewCell& cell) const;
    // Asks the owner for the value at `index` (another valid value only).
    void askOwner(int index);

    std::vector<ZYRCameraAdvancedMoreExtraViewCellPtr> cellArray_;
    std::vector<std::shared_ptr<ui::View>> lineArray_;
    ui::Size cellSize_{};
    ui::Rect originFrame_{};
    int selectedIndex_ = kZYRMoreExtraNoSelection;

private:
    std::weak_ptr<ui::ScrollView> moreExtraViewContinerView_;
    std::weak_ptr<ui::View> moreExtraContentView_;
    std::weak_ptr<ZYRCameraSettingObject> settingObject_;
    std::weak_ptr<ZYRCameraAdvancedMoreExtraViewDelegate> delegate_;
};
