#pragma once
// The base of every mutually exclusive panel of the flight screen. A panel
// names the element it stands for (a top-bar id, else a camera-control bit;
// independently a side-element id); showing or expanding it rewrites the
// shared record (ZYRFPVModelManager) and posts
// "ZYRFPVMutexUIElementNotification" synchronously, on which every panel
// re-reads the record (updateMutexUIView). A panel that changes the record
// while it re-reads causes a nested pass; passes end because a panel whose
// state already matches returns at once. Main thread only.
//
// Subclasses set their ids in their own viewDidInit after calling this
// class's, override setIsShow(bool, bool) and setIsExpanded(bool, bool),
// return at once when the value is unchanged, call this class first and
// then animate.

#include <cstdint>
#include <string>

#include "fnd/Observation.h"
#include "ZYRWidget/ZYRView.h"

// Top-bar panel ids.
inline constexpr uint32_t kZYRTopbarElementMCSetting = 1;
inline constexpr uint32_t kZYRTopbarElementIOCSetting = 2;
inline constexpr uint32_t kZYRTopbarElementLogSetting = 3;
inline constexpr uint32_t kZYRTopbarElementInnerSetting = 4;
inline constexpr uint32_t kZYRTopbarElementRCSetting = 5;
inline constexpr uint32_t kZYRTopbarElementRadioSetting = 6;
inline constexpr uint32_t kZYRTopbarElementAircraftBattery = 7;
inline constexpr uint32_t kZYRTopbarElementGeneralSetting = 8;
inline constexpr uint32_t kZYRTopbarElementCheckList = 9;
// Camera-control bits.
inline constexpr uint32_t kZYRCameraControlElementAdvanced = 1;
inline constexpr uint32_t kZYRCameraControlElementControlBar = 2;
inline constexpr uint32_t kZYRCameraControlElementFN = 4;
// Side-element ids (5 is not used; 1 to 4 are the left and right bars).
inline constexpr uint32_t kZYRExpandedElementGimbal = 1;
inline constexpr uint32_t kZYRExpandedElementHomePoint = 2;
inline constexpr uint32_t kZYRExpandedElementGSHomePoint = 3;
inline constexpr uint32_t kZYRExpandedElementGSLocate = 4;
inline constexpr uint32_t kZYRExpandedElementAdvanced = 6;
inline constexpr uint32_t kZYRExpandedElementCaptureSetting = 7;

class ZYRFPVMutexView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRFPVMutexView"; }

    // Observes the broadcast (ended when the view goes).
    void viewDidInit() override;

    bool isShow() const { return isShow_; }
    void setIsShow(bool show) { setIsShow(show, false); }
    virtual void setIsShow(bool show, bool animated);
    bool isExpanded() const { return isExpanded_; }
    void setIsExpanded(bool expanded) { setIsExpanded(expanded, false); }
    virtual void setIsExpanded(bool expanded, bool animated);

    uint32_t topbarElement() const { return topbarElement_; }
    void setTopbarElement(uint32_t id) { topbarElement_ = id; }
    uint32_t cameraControlElement() const { return cameraControlElement_; }
    void setCameraControlElement(uint32_t bit) { cameraControlElement_ = bit; }
    uint32_t expandedElement() const { return expandedElement_; }
    void setExpandedElement(uint32_t id) { expandedElement_ = id; }

    // Re-synchronises with the record (animated). A panel that others must
    // not close overrides it with an empty body.
    virtual void updateMutexUIView();

    // ---- On the shared record
    // Posts the broadcast (no object), synchronously.
    static void updateMutexUIViewStatus();
    static bool isTopbarViewShow();
    static void closeTopbarView();
    // True when the side element is neither 0 nor 6 (the advanced panel).
    static bool isLeftOrRightBarExpanded();
    static void closeLeftOrRightBarExpandedView();
    static void resetAllTopBarView();
    static void resetAllExpandedView();
    // The record's initial values; posts nothing.
    static void resetAllElements();
    // Switches the camera's advanced exposure panel on or off.
    static void enableCameraControlViewAdvanced(bool enable);

    // The states set directly, without touching the record or posting.
    void storeIsShow(bool show) { isShow_ = show; }
    void storeIsExpanded(bool expanded) { isExpanded_ = expanded; }

private:
    bool isShow_ = false;
    bool isExpanded_ = false;
    uint32_t topbarElement_ = 0;
    uint32_t cameraControlElement_ = 0;
    uint32_t expandedElement_ = 0;
    fnd::Observation mutexObservation_;
};
