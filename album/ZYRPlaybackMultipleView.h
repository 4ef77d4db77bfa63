/*
 * Holds the grid overlay's mode and its links to the layout's controls, and declares the interface
 * through which it asks its screen to act. The mode is a small number that starts as browsing.
 * Controls and delegate are held weakly, so each use has to lock the pointer first and cope with
 * null. Only the two swipe recognizers are kept by strong pointers.
 */
#pragma once
// The playback screen's overlay over the camera's thumbnail grid (8 files a
// page): transparent tiles over the camera's thumbnails, page buttons and
// swipes, and in selection mode the select, delete and download buttons.
// Taps become calls of its delegate (the screen). Main thread only.

#include <memory>
#include <vector>

#include "ZYRWidget/ZYRView.h"

namespace ui {
class Button;
class Control;
class Label;
class SwipeGestureRecognizer;
}  // namespace ui
class ZYRIndicatorView;
class ZYRPlaybackMultipleView;

// Each callback has an empty default body, so a screen overrides just the ones it handles. The
// view passes itself along, so the delegate needs no stored pointer to the sender.
class ZYRPlaybackMultipleViewDelegate {
public:
    virtual ~ZYRPlaybackMultipleViewDelegate() = default;
    virtual void didMultipleViewDoDeleteAction(ZYRPlaybackMultipleView& view, unsigned type, unsigned index) {
        (void)view, (void)type, (void)index;
    }
    virtual void didMultipleViewToViewSinglePhotoAtIndex(ZYRPlaybackMultipleView& view, unsigned index) {
        (void)view, (void)index;
    }
    virtual void didMultipleViewPressVirtualButton(ZYRPlaybackMultipleView& view, unsigned code) { (void)view, (void)code; }
    virtual void didMultipleViewNeedEnsureIsDelete(ZYRPlaybackMultipleView& view, bool ensure) { (void)view, (void)ensure; }
    virtual void didMultipleViewNeedEnsureDownload(ZYRPlaybackMultipleView& view, bool ensure) { (void)view, (void)ensure; }
    virtual void didMultipleViewEnterAlbum(ZYRPlaybackMultipleView& view) { (void)view; }
};

class ZYRPlaybackMultipleView : public ZYRView {
public:
    enum Type : unsigned { TypeBrowsing = 0, TypeSelecting = 1 };
    // Both numbers lie outside the range 8 to 14 that ZYRPlaybackSingleView uses for its own
    // codes, so one handler can take the codes of both views without a clash.
    static constexpr unsigned kPressPageUp = 15, kPressPageDown = 16;

    ZYRPlaybackMultipleView();
    ~ZYRPlaybackMultipleView() override;
    std::string className() const override { return "ZYRPlaybackMultipleView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    // The caller must keep the delegate alive elsewhere, because this pointer does not.
    void setDelegate(std::weak_ptr<ZYRPlaybackMultipleViewDelegate> delegate) { delegate_ = std::move(delegate); }
    unsigned type() const { return type_; }
    void setType(unsigned type);

    // ---- Actions (the layout's; public for tests)
    void tileAction(int tag);
    void editAction();
    void backAction();
    void selectAllAction();
    void selectAllInPageAction();
    void pageUpAction();
    void pageDownAction();
    void swipeUpAction();
    void swipeDownAction();
    void deleteAction();
    void downloadAction();
    void albumAction();

    // Null while nothing is bound to the outlet, and again once the control is destroyed. The
    // accessors down to albumButton() work the same way.
    std::shared_ptr<ZYRIndicatorView> indicatorView() const { return indicatorView_.lock(); }
    std::shared_ptr<ui::Label> photoNumLabel() const { return photoNumLabel_.lock(); }
    std::shared_ptr<ui::Label> videoNumLabel() const { return videoNumLabel_.lock(); }
    std::shared_ptr<ui::Label> selectedItemLabel() const { return selectedItemLabel_.lock(); }
    std::shared_ptr<ui::Button> backButton() const { return backButton_.lock(); }
    std::shared_ptr<ui::Button> selectAllInPageButton() const { return selectAllInPageButton_.lock(); }
    std::shared_ptr<ui::Button> selectAllPhotoButton() const { return selectAllPhotoButton_.lock(); }
    std::shared_ptr<ui::Button> deleteButton() const { return deleteButton_.lock(); }
    std::shared_ptr<ui::Button> enterMultipleSelecteButton() const { return enterMultipleSelecteButton_.lock(); }
    std::shared_ptr<ui::Button> downloadButton() const { return downloadButton_.lock(); }
    std::shared_ptr<ui::Button> albumButton() const { return albumButton_.lock(); }
    // Returns a new vector by value, so changing the result leaves tiles_ as it is.
    std::vector<std::shared_ptr<ui::Button>> tiles() const;

private:
    // Lock once, test for null and make the call through that same pointer: it keeps the delegate
    // alive until the call returns.
    std::shared_ptr<ZYRPlaybackMultipleViewDelegate> delegate() const { return delegate_.lock(); }
    void doDeleteAction(unsigned type, unsigned index);

    std::weak_ptr<ZYRPlaybackMultipleViewDelegate> delegate_;
    unsigned type_ = TypeBrowsing;
    // The outlets are weak so that they neither keep a control alive after its layout has gone nor
    // form an ownership cycle with it.
    std::weak_ptr<ZYRIndicatorView> indicatorView_;
    std::weak_ptr<ui::Label> photoNumLabel_, videoNumLabel_, selectedItemLabel_;
    std::weak_ptr<ui::Button> backButton_, selectAllInPageButton_, selectAllPhotoButton_, deleteButton_,
        enterMultipleSelecteButton_, downloadButton_, albumButton_;
    std::weak_ptr<ui::View> topBarBgView_, bottomBarBgView_, tileContainer_;
    std::vector<std::weak_ptr<ui::Button>> tiles_;
    std::shared_ptr<ui::SwipeGestureRecognizer> upSwipe_, downSwipe_;
};
