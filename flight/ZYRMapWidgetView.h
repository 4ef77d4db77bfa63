#pragma once
// The frame of the flight screen's corner widget over the small picture: a
// tap on its window swaps the small and the big picture (through the
// delegate, the flight screen's container), the control button folds the
// widget into a corner button and unfolds it, and the touch rule lets the
// map's own compass, pitch and eraser controls beneath it keep their touches
// while the map is the small picture. Built from its own layout (placed in
// the container's storyboard or made with ZYRView::create). Main thread.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRView.h"
#include "fnd/Observation.h"
#include "ui/Geometry.h"

class ZYRMapWidgetView;

inline constexpr const char* kZYRMapWidgetHideShowEvent = "FPV_MapWidgetView_Button_HideShow";
inline constexpr const char* kZYRMapWidgetSimulatorWarningKey = "simulator_bigMapNotAllowed";
inline constexpr const char* kZYRMapWidgetImageHideIn = "gs_map_widget_hide_in";
inline constexpr const char* kZYRMapWidgetImageShowOut = "gs_map_widget_show_out";        // ground station on top
inline constexpr const char* kZYRMapWidgetImageShowOutGS = "gs_map_widget_show_out_gs";   // live view on top

class ZYRMapWidgetViewDelegate {
public:
    virtual ~ZYRMapWidgetViewDelegate() = default;
    // The widget asks to enlarge its content; `completion` ends the swap.
    virtual void switchActionToBigViewController(ZYRMapWidgetView& widget, std::function<void()> completion) = 0;
};

class ZYRMapWidgetView : public ZYRView {
public:
    // (folding, duration, delay, animation options).
    using ControlActionHandler = std::function<void(bool folding, double duration, double delay, unsigned options)>;
    static constexpr double kFoldDuration = 0.5;

    ZYRMapWidgetView() = default;
    ~ZYRMapWidgetView() override;
    std::string className() const override { return "ZYRMapWidgetView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // initWithCoder: the frames recorded, the window's border and tap, the custom button observed.
    void viewDidInit() override;

    void setDelegate(std::weak_ptr<ZYRMapWidgetViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ZYRMapWidgetViewDelegate> delegate() const { return delegate_.lock(); }
    void setControlActionHandler(ControlActionHandler handler) { controlActionHandler_ = std::move(handler); }

    bool isShowMap() const { return isShowMap_; }
    void setIsShowMap(bool v) { isShowMap_ = v; }
    bool isHideMapWidgetView() const { return isHideMapWidgetView_; }
    bool isSwitchingContainor() const { return isSwitchingContainor_; }
    bool isScalingWidget() const { return isScalingWidget_; }
    ui::Rect bgTapViewOriginFrame() const { return bgTapViewOriginFrame_; }
    ui::Rect controlButtonOriginFrame() const { return controlButtonOriginFrame_; }

    // The remote controller's switch button: a swap while the widget shows.
    void switchMainController();
    // Swap the small and the big picture.
    void showBigViewButtonAction();
    // Fold or unfold.
    void controlButtonAction();

    bool pointInside(ui::Point p, const ui::Event* event) const override;

    // Outlets.
    std::shared_ptr<ui::View> view() const { return view_.lock(); }
    std::shared_ptr<ZYRView> bgTapView() const { return bgTapView_.lock(); }
    std::shared_ptr<ZYRButton> controlButton() const { return controlButton_.lock(); }
    std::shared_ptr<ui::View> compassPlaceHolderView() const { return compassPlaceHolderView_.lock(); }
    std::shared_ptr<ui::View> pitchPlaceHolderView() const { return pitchPlaceHolderView_.lock(); }
    std::shared_ptr<ui::View> earaserPlaceHolderView() const { return earaserPlaceHolderView_.lock(); }

private:
    // A frame of a descendant in the widget's own coordinates (empty when gone).
    ui::Rect frameInWidget(const std::shared_ptr<ui::View>& v) const;
    bool isShownOnScreen() const;
    void unfold();
    void fold();

    std::weak_ptr<ui::View> view_;
    std::weak_ptr<ZYRView> bgTapView_;
    std::weak_ptr<ZYRButton> controlButton_;
    std::weak_ptr<ui::View> compassPlaceHolderView_;
    std::weak_ptr<ui::View> pitchPlaceHolderView_;
    std::weak_ptr<ui::View> earaserPlaceHolderView_;
    std::weak_ptr<ZYRMapWidgetViewDelegate> delegate_;
    ControlActionHandler controlActionHandler_;
    fnd::Observation switchToken_;

    // Main thread only (the buttons, the container's completion, the animations' ends).
    bool isShowMap_ = false;
    bool isHideMapWidgetView_ = false;
    bool isSwitchingContainor_ = false;
    bool isScalingWidget_ = false;
    ui::Rect bgTapViewOriginFrame_;
    ui::Rect controlButtonOriginFrame_;
};
