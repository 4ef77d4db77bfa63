/*
 * Turns taps on the corner window, presses of its button and the remote controller's switch
 * notification into two exclusive actions: swapping the two pictures and folding the widget. A
 * swap goes to the delegate and lasts until its completion runs; a fold or unfold lasts until its
 * animation ends. Each sets its own busy flag, and while either flag is up both actions are
 * refused. The unfolded frames are recorded once, in the widget's coordinates, and folding and
 * unfolding convert them back into the superviews' coordinates. Touches over the map's own
 * controls are let through by the hit test.
 */
#include "flight/ZYRMapWidgetView.h"

#include "analytics/Analytics.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "ui/Gestures.h"
#include "ui/Image.h"

ZYRMapWidgetView::~ZYRMapWidgetView() = default;

void ZYRMapWidgetView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("view", view_);
    outlets.outlet("bgTapView", bgTapView_);
    outlets.outlet("controlButton", controlButton_);
    outlets.outlet("compassPlaceHolderView", compassPlaceHolderView_);
    outlets.outlet("pitchPlaceHolderView", pitchPlaceHolderView_);
    outlets.outlet("earaserPlaceHolderView", earaserPlaceHolderView_);
    outlets.action("controlButtonAction:", [this](ui::Control&, const ui::Event*) { controlButtonAction(); });
}

void ZYRMapWidgetView::viewDidInit() {
    ZYRView::viewDidInit();
    // The layout's content follows the widget's size (the storyboard gives the widget its frame).
    if (!subviews().empty()) {
        const auto& content = subviews().front();
        content->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        content->setFrame(bounds());
    }
    // Recorded after the content has taken the widget's bounds, so these describe the unfolded
    // layout at the real size. Folding moves both views away, and unfolding has no other source
    // for their places.
    bgTapViewOriginFrame_ = frameInWidget(bgTapView());
    controlButtonOriginFrame_ = frameInWidget(controlButton());
    if (auto window = view()) {
        window->layer()->setBorderWidth(2.0);
        window->layer()->setBorderColor(ui::Color::white().withAlpha(0.1));
        window->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
            [this](ui::GestureRecognizer&) { showBigViewButtonAction(); }));
    }
    // Main queue delivery is needed because the handler reaches a main thread assertion and reads
    // flags that have no lock.
    switchToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRCustomFunctionNotificationNameSwitchFPVGS, [this](const fnd::Notification&) { switchMainController(); },
        fnd::Delivery::MainQueue);
}

// A frame is expressed in its superview's coordinates, so the conversion starts from the superview
// and not from the view itself. A view that is gone or detached gives an empty rectangle.
ui::Rect ZYRMapWidgetView::frameInWidget(const std::shared_ptr<ui::View>& v) const {
    if (!v || !v->superviewPtr()) return {};
    return v->superviewPtr()->convertRectTo(v->frame(), this);
}

// Hidden for the pilot: hidden, or faded out by the container.
bool ZYRMapWidgetView::isShownOnScreen() const { return !isHidden() && alpha() >= 0.01; }

void ZYRMapWidgetView::switchMainController() {
    // The notification arrives whether or not the widget can be touched, so visibility has to be
    // tested here.
    if (isShownOnScreen()) showBigViewButtonAction();
}

void ZYRMapWidgetView::showBigViewButtonAction() {
    ZYR_ASSERT_MAIN_THREAD();
    // Tested before the busy and folded states, so the warning also shows when the swap would have
    // been refused anyway.
    if (ZYRFlightRecordReceiverBinary::sharedInstance()->simulatorIsOn()) {
        ZYRTipsManager::showWarning(kZYRMapWidgetSimulatorWarningKey);
        return;
    }
    if (isScalingWidget_ || isSwitchingContainor_ || isHideMapWidgetView_) return;
    auto target = delegate();
    // Nobody to swap with: no swap.
    if (!target) return;
    // Raised before the call, so a delegate that completes at once still leaves it lowered. The
    // delegate must run the completion in the end, otherwise both swapping and folding stay
    // refused.
    isSwitchingContainor_ = true;
    auto weak = std::weak_ptr<ZYRMapWidgetView>(std::static_pointer_cast<ZYRMapWidgetView>(self()));
    target->switchActionToBigViewController(*this, [weak] {
        if (auto me = weak.lock()) me->isSwitchingContainor_ = false;
    });
}

void ZYRMapWidgetView::controlButtonAction() {
    ZYR_ASSERT_MAIN_THREAD();
    // Logged ahead of the guard, so refused presses are counted too.
    analytics::logEvent(kZYRMapWidgetHideShowEvent);
    // A fold still under way is not turned around: its end would hide the background again.
    if (isSwitchingContainor_ || isScalingWidget_) return;
    isScalingWidget_ = true;
    const bool unfolding = isHideMapWidgetView_;
    // The folded state flips when the animation starts, not when it ends, so the hit test and the
    // swap guard already follow the new state during the movement.
    isHideMapWidgetView_ = !unfolding;
    if (unfolding) unfold();
    else fold();
}

void ZYRMapWidgetView::unfold() {
    if (auto bg = bgTapView()) bg->setHidden(false);
    // The container gets the same duration, delay and curve as the animation below, so what it
    // moves keeps pace with the widget.
    if (controlActionHandler_) controlActionHandler_(false, kFoldDuration, 0, ui::AnimationCurveLinear);
    auto weak = std::weak_ptr<ZYRMapWidgetView>(std::static_pointer_cast<ZYRMapWidgetView>(self()));
    ui::View::animate(
        kFoldDuration, 0, ui::AnimationCurveLinear,
        [this] {
            if (auto bg = bgTapView()) {
                // Width, height and x come from the recorded frame; only the top is set to the
                // widget's upper edge.
                ui::Rect f = bgTapViewOriginFrame_;
                f.origin.y = 0;
                bg->setFrame(bg->superviewPtr()->convertRectFrom(f, this));
            }
            if (auto button = controlButton()) {
                button->setFrame(button->superviewPtr()->convertRectFrom(controlButtonOriginFrame_, this));
                button->setImage(ui::Image::named(kZYRMapWidgetImageHideIn));
            }
        },
        [weak](bool) {
            if (auto me = weak.lock()) me->isScalingWidget_ = false;
        });
}

void ZYRMapWidgetView::fold() {
    if (auto bg = bgTapView()) bg->setHidden(false);
    if (controlActionHandler_) controlActionHandler_(true, kFoldDuration, 0, ui::AnimationCurveLinear);
    // Read before the animation and captured, so the button's picture matches the screen that was
    // full when the fold began.
    const bool groundStationOnTop = ZYRFPVModelManager::sharedInstance()->mainControllerTopControllerType() == 1;
    auto weak = std::weak_ptr<ZYRMapWidgetView>(std::static_pointer_cast<ZYRMapWidgetView>(self()));
    ui::View::animate(
        kFoldDuration, 0, ui::AnimationCurveLinear,
        [this, groundStationOnTop] {
            const ui::Size w = bounds().size;
            const ui::Size b = controlButtonOriginFrame_.size;
            // The bottom right corner at the button's recorded size: a widget of 200 by 120 with a
            // 30 by 30 button gives x 170, y 90. The background shrinks to the same rectangle and
            // so ends under the button.
            const ui::Rect corner{w.width - b.width, w.height - b.height, b.width, b.height};
            if (auto bg = bgTapView()) bg->setFrame(bg->superviewPtr()->convertRectFrom(corner, this));
            if (auto button = controlButton()) {
                button->setFrame(button->superviewPtr()->convertRectFrom(corner, this));
                button->setImage(
                    ui::Image::named(groundStationOnTop ? kZYRMapWidgetImageShowOut : kZYRMapWidgetImageShowOutGS));
            }
        },
        [weak](bool) {
            auto me = weak.lock();
            if (!me) return;
            // Hidden only at the end, so that the shrinking stays visible; unfolding shows it
            // again before it grows.
            if (auto bg = me->bgTapView()) bg->setHidden(true);
            me->isScalingWidget_ = false;
        });
}

bool ZYRMapWidgetView::pointInside(ui::Point p, const ui::Event* event) const {
    // The placeholders count only while the map is small and unfolded. They are tested before the
    // button, so where they overlap it the touch goes to what lies beneath the widget.
    if (!isHideMapWidgetView_ && isShowMap_) {
        for (const auto& holder : {compassPlaceHolderView(), pitchPlaceHolderView(), earaserPlaceHolderView()}) {
            if (holder && frameInWidget(holder).contains(p)) return false;
        }
    }
    // The button keeps its touches even where the base test would refuse the point.
    if (controlButton() && frameInWidget(controlButton()).contains(p)) return true;
    return ZYRView::pointInside(p, event);
}
