#pragma once
// Laid over a timeline object: a bright frame between two handles, the parts
// outside the range covered by masks. Long presses on the handles and on the
// range body become gesture reports for a handler, which turns points into
// seconds and hands the new range back. It knows points only, along its own
// width. Built from its layout resource. Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ui/Gestures.h"

// The code of a report, and the bits of `flash`.
using RangeGestureType = unsigned;
inline constexpr RangeGestureType RangeGestureTypeNone = 0;
inline constexpr RangeGestureType RangeGestureTypeLeft = 1;
inline constexpr RangeGestureType RangeGestureTypeRight = 2;
inline constexpr RangeGestureType RangeGestureTypeCenter = 4;

class ZYRVETimeLineRangeSelectDelegate {
public:
    virtual ~ZYRVETimeLineRangeSelectDelegate() = default;
    // NO: the handler takes no reports (nothing is sent).
    virtual bool respondsToRangeSelectReport() const { return true; }
    // Every state change of any of the three recognizers; the handler reads
    // the state and the touch from `sender`. `object` is the host.
    virtual void rangeSelectHandleGestureType(RangeGestureType type, ui::LongPressGestureRecognizer& sender,
                                              const std::shared_ptr<ui::View>& object) = 0;
};

class ZYRVETimeLineFragmentObject;

class ZYRVETimeLineRangeTrimDelegate {
public:
    virtual ~ZYRVETimeLineRangeTrimDelegate() = default;
    virtual bool respondsToRangeTrimReport() const { return true; }
    // The gestures of a section object's trim view.
    virtual void rangeTrimHandleGestureType(RangeGestureType type, ui::LongPressGestureRecognizer& sender,
                                            const std::shared_ptr<ZYRVETimeLineFragmentObject>& object) = 0;
};

class ZYRVETimeLineObjectRangeSelectView : public ZYRView {
public:
    // Handle presses and the body press, in seconds.
    static constexpr double kHandlePressSeconds = 0.1;
    static constexpr double kBodyPressSeconds = 0.3;
    // How far each mask reaches into the range.
    static constexpr double kMaskOverlap = 5;
    static constexpr double kIndicatorRadius = 5;
    static constexpr double kFlashSeconds = 0.3;

    // From the layout resource; null when it does not load.
    static std::shared_ptr<ZYRVETimeLineObjectRangeSelectView> create();
    std::string className() const override { return "ZYRVETimeLineObjectRangeSelectView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;
    void layoutSubviews() override;

    bool canRangeSelect() const { return canRangeSelect_; }
    void setCanRangeSelect(bool can);
    bool canRangePan() const { return canRangePan_; }
    void setCanRangePan(bool can);
    // In points; lays out again only when either changed.
    void selectStart(float start, float length);
    // A press in progress ends cancelled; the recognizers come back as the flags say.
    void cancelGesture();
    // Blinks: 4 the frame and both indicators, else 1 the left, else 2 the right.
    void flash(RangeGestureType mask);

    const std::weak_ptr<ui::View>& containterObject() const { return containterObject_; }
    void setContainterObject(std::weak_ptr<ui::View> host) { containterObject_ = std::move(host); }
    const std::weak_ptr<ZYRVETimeLineRangeSelectDelegate>& handlerDelegate() const { return handlerDelegate_; }
    void setHandlerDelegate(std::weak_ptr<ZYRVETimeLineRangeSelectDelegate> handler) {
        handlerDelegate_ = std::move(handler);
    }
    // Setting these does not lay out; hosts use selectStart.
    float startPos() const { return startPos_; }
    void setStartPos(float start) { startPos_ = start; }
    float length() const { return length_; }
    void setLength(float length) { length_ = length; }
    float selfHeight() const { return selfHeight_; }

    const std::shared_ptr<ui::LongPressGestureRecognizer>& leftGR() const { return leftGR_; }
    const std::shared_ptr<ui::LongPressGestureRecognizer>& rightGR() const { return rightGR_; }
    const std::shared_ptr<ui::LongPressGestureRecognizer>& centerGR() const { return centerGR_; }
    std::shared_ptr<ui::View> contentView() const { return contentView_; }
    std::shared_ptr<ui::View> leftTransparentView() const { return leftTransparentView_; }
    std::shared_ptr<ui::View> rightTransparentView() const { return rightTransparentView_; }
    std::shared_ptr<ui::View> selectRangeView() const { return selectRangeView_.lock(); }
    std::shared_ptr<ui::View> leftHandleView() const { return leftHandleView_.lock(); }
    std::shared_ptr<ui::View> rightHandleView() const { return rightHandleView_.lock(); }
    std::shared_ptr<ui::View> rangeCenterView() const { return rangeCenterView_.lock(); }
    std::shared_ptr<ui::View> leftHandleIndicator() const { return leftHandleIndicator_.lock(); }
    std::shared_ptr<ui::View> rightHandleIndicator() const { return rightHandleIndicator_.lock(); }

    // Lays out now (the layout pass calls it too).
    void updateUI();

private:
    void setupLook();
    void setupGestures();
    void gestureAction(ui::LongPressGestureRecognizer& recognizer);

    float selfHeight_ = -1;
    bool canRangeSelect_ = false;
    bool canRangePan_ = false;
    std::weak_ptr<ui::View> containterObject_;
    std::weak_ptr<ZYRVETimeLineRangeSelectDelegate> handlerDelegate_;
    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<ui::LongPressGestureRecognizer> rightGR_;
    std::shared_ptr<ui::LongPressGestureRecognizer> leftGR_;
    std::shared_ptr<ui::LongPressGestureRecognizer> centerGR_;
    std::shared_ptr<ui::View> leftTransparentView_;
    std::shared_ptr<ui::View> rightTransparentView_;
    std::weak_ptr<ui::View> selectRangeView_;
    std::weak_ptr<ui::View> leftHandleView_;
    std::weak_ptr<ui::View> rightHandleView_;
    std::weak_ptr<ui::View> rangeCenterView_;
    std::weak_ptr<ui::View> leftHandleIndicator_;
    std::weak_ptr<ui::View> rightHandleIndicator_;
    float startPos_ = 0;
    float length_ = 0;
};
