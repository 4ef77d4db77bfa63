/*
 * Keeps the state that joins the gestures, the delegate and the late callbacks of the single-file
 * overlay. Type and file index are set from outside, and requests leave through the delegate.
 * Three flags mark a running gesture, an open commit and a locked swipe, while the saved start
 * values let a gesture be computed from its beginning. The view must be owned by a shared_ptr,
 * because its delayed callbacks reach it through weak_from_this() and do nothing otherwise.
 */
#pragma once
// The playback screen's overlay while the camera shows one file: swipe to
// the next or previous file, zoom and pan a photo, play a video, delete,
// download, open the grid or the local album. The camera draws the file in
// the live video; the view sends commands and, because the camera's picture
// follows late, shows local pictures at once: a sliding snapshot for a
// swipe, a scaled snapshot (the cover) for zoom and pan until the camera
// confirms. Main thread only.

#include <cstdint>
#include <memory>

#include "ZYRWidget/ZYRView.h"

namespace ui {
class Button;
class GestureRecognizer;
class ImageView;
class Label;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class SwipeGestureRecognizer;
}  // namespace ui
class ZYRIndicatorView;
class ZYRPlaybackHandleImageView;
class ZYRPlaybackMaskView;
class ZYRPlaybackSingleSwipeView;
class ZYRPlaybackSingleView;

// The empty default bodies let a screen override only what it needs. The view ignores whether a
// delegate is set: without one, a request is dropped.
class ZYRPlayBackSingleViewDelegate {
public:
    virtual ~ZYRPlayBackSingleViewDelegate() = default;
    // The code is one of the kPress constants of ZYRPlaybackSingleView.
    virtual void didSingleViewPressVirtualButton(ZYRPlaybackSingleView& view, unsigned code) { (void)view, (void)code; }
    // The view passes true for ensure here and in the download request.
    virtual void didSingleViewNeedEnsureIsDelete(ZYRPlaybackSingleView& view, bool ensure) { (void)view, (void)ensure; }
    virtual void didSingleViewNeedEnsureDownload(ZYRPlaybackSingleView& view, bool ensure) { (void)view, (void)ensure; }
    virtual void didSingleViewClickAlbum(ZYRPlaybackSingleView& view) { (void)view; }
};

class ZYRPlaybackSingleView : public ZYRView {
public:
    // The order of the values carries no meaning in the code; setType() and the gesture handlers
    // test for single values.
    enum Type : unsigned { TypePhoto = 0, TypeZoomed = 1, TypeVideo = 2, TypeLinkLost = 3 };
    // Virtual buttons of the camera.
    static constexpr unsigned kPressPrevious = 8, kPressNext = 9, kPressPlay = 10, kPressZoomIn = 12,
                              kPressZoomOut = 13, kPressGrid = 14;
    // In seconds. It sets both how long a swipe can lock out the next one and when the swipe view
    // starts to fade, so changing it moves both. It is shorter than the 0.5 second slide, so the
    // fade overlaps the slide's end.
    static constexpr double kSwipeTimeout = 0.3;
    static constexpr double kCoverFadeSeconds = 0.3;

    ZYRPlaybackSingleView();
    ~ZYRPlaybackSingleView() override;
    std::string className() const override { return "ZYRPlaybackSingleView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // Call once, after the outlets are bound: it reads the interact view to place the parts and
    // attach the gestures.
    void viewDidInit() override;

    void setDelegate(std::weak_ptr<ZYRPlayBackSingleViewDelegate> delegate) { delegate_ = std::move(delegate); }
    unsigned type() const { return type_; }
    // Main thread only, which is asserted. It also brings the cover and swipe view to the interact
    // view's current frame.
    void setType(unsigned type);
    int currentImageIndex() const { return currentImageIndex_; }
    void setCurrentImageIndex(int index);

    // ---- Actions (the layout's buttons and the gestures; public for tests)
    void startPlayAction();
    void deleteAction();
    void zoomInAction();
    void zoomOutAction();
    void enterMultipleAction();
    void downloadAction();
    void albumAction();
    // Left: the next file; right: the previous one.
    void swipeAction(bool left);
    void pinchAction(ui::PinchGestureRecognizer& pinch);
    void panAction(ui::PanGestureRecognizer& pan);

    // ---- Outlets and parts
    std::shared_ptr<ZYRIndicatorView> indicatorView() const { return indicatorView_.lock(); }
    std::shared_ptr<ui::Button> deleteButton() const { return deleteButton_.lock(); }
    std::shared_ptr<ui::Button> zoomInButton() const { return zoomInButton_.lock(); }
    std::shared_ptr<ui::Button> zoomOutButton() const { return zoomOutButton_.lock(); }
    std::shared_ptr<ui::Button> enterMultipleButton() const { return enterMultipleButton_.lock(); }
    std::shared_ptr<ui::Button> downloadButton() const { return downloadButton_.lock(); }
    std::shared_ptr<ui::Button> albumButton() const { return albumButton_.lock(); }
    std::shared_ptr<ui::Button> startPlayButton() const { return startPlayButton_.lock(); }
    std::shared_ptr<ui::Label> zoomLabel() const { return zoomLabel_.lock(); }
    std::shared_ptr<ui::Label> indexLabel() const { return indexLabel_.lock(); }
    std::shared_ptr<ui::View> interactView() const { return interactView_.lock(); }
    std::shared_ptr<ui::ImageView> downloadFlagImageView() const { return downloadFlagImageView_.lock(); }
    // Null before viewDidInit(), like the swipe view and mask. The gestures below also stay null
    // if the layout has no interact view.
    const std::shared_ptr<ZYRPlaybackHandleImageView>& coverView() const { return coverView_; }
    const std::shared_ptr<ZYRPlaybackSingleSwipeView>& swipeView() const { return swipeView_; }
    const std::shared_ptr<ZYRPlaybackMaskView>& maskView() const { return maskView_; }
    const std::shared_ptr<ui::PanGestureRecognizer>& panGesture() const { return panGesture_; }
    const std::shared_ptr<ui::SwipeGestureRecognizer>& leftSwipeGesture() const { return leftSwipeGesture_; }
    const std::shared_ptr<ui::SwipeGestureRecognizer>& rightSwipeGesture() const { return rightSwipeGesture_; }
    const std::shared_ptr<ui::PinchGestureRecognizer>& pinchGesture() const { return pinchGesture_; }

    // True from the start of a pinch or pan until it ends; the cover is not faded out meanwhile.
    bool inMovement() const { return inMovement_; }
    bool inCommit() const { return inCommit_; }
    // While true, further swipes are ignored.
    bool inSwipe() const { return inSwipe_; }

    void setFrame(const ui::Rect& frame) override;

private:
    std::shared_ptr<ZYRPlayBackSingleViewDelegate> delegate() const { return delegate_.lock(); }
    void press(unsigned code);
    bool coverShowsCurrentFile() const;
    void snapshotIntoCover();
    void slideAndPress(bool left);
    void targetMovementBegin();
    void targetMovementDone();
    void updateCoverByTarget();
    void refitParts();

    // Weak, so the view does not keep its delegate alive; press() and the actions lock it for each
    // call.
    std::weak_ptr<ZYRPlayBackSingleViewDelegate> delegate_;
    unsigned type_ = TypePhoto;
    int currentImageIndex_ = 0;
    bool inMovement_ = false, inCommit_ = false, inSwipe_ = false;
    // Target scale in percent when the zoom began; pinch scales are multiplied by it.
    std::uint16_t startRatio_ = 100;
    // Target position when the pan began; the pan's whole translation is applied to it.
    std::uint32_t startPanX_ = 0, startPanY_ = 0;
    double swipeTimeout_ = kSwipeTimeout;

    // The outlets are weak because the view tree owns the controls. Any of them may be null if a
    // layout leaves it out.
    std::weak_ptr<ZYRIndicatorView> indicatorView_;
    std::weak_ptr<ui::Button> deleteButton_, zoomInButton_, zoomOutButton_, enterMultipleButton_, downloadButton_,
        albumButton_, startPlayButton_;
    std::weak_ptr<ui::Label> zoomLabel_, indexLabel_;
    std::weak_ptr<ui::View> interactView_, bottomBgView_, topBgView_;
    std::weak_ptr<ui::ImageView> downloadFlagImageView_;
    // The parts are created in code and not by the layout, so the view holds them strongly.
    std::shared_ptr<ZYRPlaybackHandleImageView> coverView_;
    std::shared_ptr<ZYRPlaybackSingleSwipeView> swipeView_;
    std::shared_ptr<ZYRPlaybackMaskView> maskView_;
    // Kept so that setType() can switch the recognizers on and off and the destructor can detach
    // them.
    std::shared_ptr<ui::PanGestureRecognizer> panGesture_;
    std::shared_ptr<ui::SwipeGestureRecognizer> leftSwipeGesture_, rightSwipeGesture_;
    std::shared_ptr<ui::PinchGestureRecognizer> pinchGesture_;
};
