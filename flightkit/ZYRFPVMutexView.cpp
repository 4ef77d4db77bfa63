/*
 * Keeps panels exclusive by letting one shared record decide what is open. A setter stores the
 * panel's own flag, rewrites the record for the whole screen and then posts. The post runs
 * synchronously into updateMutexUIView of the observing panels, which feeds the record back
 * through the same virtual setters. That loop ends because a flag that already matches returns
 * early. Two orders matter: the flag changes before the record, and the record is complete before
 * the post.
 */
#include "flightkit/ZYRFPVMutexView.h"

#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRFlightNotifications.h"

namespace {
std::shared_ptr<ZYRFPVModelManager> fpvRecord() { return ZYRFPVModelManager::sharedInstance(); }
}  // namespace

void ZYRFPVMutexView::viewDidInit() {
    ZYRView::viewDidInit();
    // Synchronous delivery: a re-sync that changes the record nests a pass.
    // The view is kept alive through its own call when it is shared.
    std::weak_ptr<ui::Responder> weak = weak_from_this();
    // A view that no shared_ptr owns has an empty weak pointer from the start, which would look
    // the same as a destroyed view. Noting the difference here lets such a view still be updated
    // through `this`, while a shared one is skipped once it has gone.
    const bool shared = !weak.expired();
    mutexObservation_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRFPVMutexUIElementNotification, [this, weak, shared](const fnd::Notification&) {
            auto keep = weak.lock();
            if (shared && !keep) return;
            updateMutexUIView();
        });
}

void ZYRFPVMutexView::setIsShow(bool show, bool animated) {
    (void)animated;
    ZYR_ASSERT_MAIN_THREAD();
    if (show == isShow_) return;
    // Stored before anything is posted, so the nested pass finds this panel already matching and
    // does not write the record again.
    isShow_ = show;
    setUserInteractionEnabled(show);
    auto m = fpvRecord();
    if (topbarElement_ != 0) {
        if (show) {
            m->setTopbarElementIsShown(topbarElement_);
            m->setExpandedElementIsShown(0);
            uint32_t c = m->cameraControlElementIsShown();
            // The control bar comes back only beside another camera control. With Advanced and FN
            // set, 5 becomes 7 and then, without FN, 3; an empty value stays 0.
            if (c != 0) c |= kZYRCameraControlElementControlBar;
            m->setCameraControlElementIsShown(c & ~kZYRCameraControlElementFN);
            updateMutexUIViewStatus();
        } else if (m->topbarElementIsShown() == topbarElement_) {
            // Reached only while the record still names this panel. If panel 5 opens over panel 1,
            // the record already holds 5 when panel 1 is told to hide, so panel 1 must not clear
            // it.
            m->setTopbarElementIsShown(0);
            updateMutexUIViewStatus();
        }
    } else if (cameraControlElement_ != 0) {
        const uint32_t b = cameraControlElement_;
        if (show) {
            // Camera controls are bits that can be shown together, so the own bit is added and the
            // others stay. During a re-sync the bit is already there and this changes nothing.
            m->setCameraControlElementIsShown(m->cameraControlElementIsShown() | b);
            if (b == kZYRCameraControlElementFN) {
                if (m->expandedElementIsShown() != 0) m->setExpandedElementIsShown(0);
                if (m->topbarElementIsShown() != 0) m->setTopbarElementIsShown(0);
                // FN keeps the control bar visible beside it: a record of 1 is 5 after the own bit
                // and 7 here.
                m->setCameraControlElementIsShown(m->cameraControlElementIsShown() | kZYRCameraControlElementControlBar);
                updateMutexUIViewStatus();
            } else if (b == kZYRCameraControlElementAdvanced) {
                if (m->expandedElementIsShown() != kZYRExpandedElementAdvanced)
                    m->setCameraControlElementIsShown(m->cameraControlElementIsShown() |
                                                      kZYRCameraControlElementControlBar);
            }
        } else {
            // Removes the own bit and leaves the rest, so hiding FN turns 7 into 3.
            m->setCameraControlElementIsShown(m->cameraControlElementIsShown() & ~b);
            updateMutexUIViewStatus();
        }
    }
}

void ZYRFPVMutexView::setIsExpanded(bool expanded, bool animated) {
    (void)animated;
    ZYR_ASSERT_MAIN_THREAD();
    if (expanded == isExpanded_) return;
    isExpanded_ = expanded;
    const uint32_t x = expandedElement_;
    if (x == 0) return;
    auto m = fpvRecord();
    if (expanded) {
        m->setExpandedElementIsShown(x);
        m->setTopbarElementIsShown(0);
        uint32_t c = m->cameraControlElementIsShown();
        // The expanded advanced panel takes the control bar's place, so 3 becomes 1. Another side
        // element brings the bar in, even from 0, which gives 2. FN is dropped in both cases.
        if (x == kZYRExpandedElementAdvanced) c &= ~kZYRCameraControlElementControlBar;
        else c |= kZYRCameraControlElementControlBar;
        m->setCameraControlElementIsShown(c & ~kZYRCameraControlElementFN);
        updateMutexUIViewStatus();
    } else if (m->expandedElementIsShown() == x) {
        // Collapsing the advanced panel returns the control bar, 1 to 3, provided some camera
        // control is still shown.
        if (x == kZYRExpandedElementAdvanced && m->cameraControlElementIsShown() != 0)
            m->setCameraControlElementIsShown(m->cameraControlElementIsShown() | kZYRCameraControlElementControlBar);
        m->setExpandedElementIsShown(0);
        updateMutexUIViewStatus();
    }
}

void ZYRFPVMutexView::updateMutexUIView() {
    ZYR_ASSERT_MAIN_THREAD();
    auto m = fpvRecord();
    // A top-bar id takes precedence over a camera bit. The side element is read from the record
    // after setIsShow returns, so it includes changes made by a nested pass.
    if (topbarElement_ != 0) setIsShow(m->topbarElementIsShown() == topbarElement_, true);
    else if (cameraControlElement_ != 0) setIsShow((m->cameraControlElementIsShown() & cameraControlElement_) != 0, true);
    if (expandedElement_ != 0) setIsExpanded(m->expandedElementIsShown() == expandedElement_, true);
}

void ZYRFPVMutexView::updateMutexUIViewStatus() {
    ZYR_ASSERT_MAIN_THREAD();
    fnd::NotificationCenter::defaultCenter().post(kZYRFPVMutexUIElementNotification);
}

bool ZYRFPVMutexView::isTopbarViewShow() { return fpvRecord()->topbarElementIsShown() != 0; }

void ZYRFPVMutexView::closeTopbarView() {
    if (!isTopbarViewShow()) return;
    fpvRecord()->setTopbarElementIsShown(0);
    updateMutexUIViewStatus();
}

bool ZYRFPVMutexView::isLeftOrRightBarExpanded() {
    const uint32_t e = fpvRecord()->expandedElementIsShown();
    // Id 7 counts as expanded here just as 1 to 4 do.
    return e != 0 && e != kZYRExpandedElementAdvanced;
}

void ZYRFPVMutexView::closeLeftOrRightBarExpandedView() {
    if (!isLeftOrRightBarExpanded()) return;
    fpvRecord()->setExpandedElementIsShown(0);
    updateMutexUIViewStatus();
}

void ZYRFPVMutexView::resetAllTopBarView() {
    // Unlike closeTopbarView, this posts even when the record was already 0, which also brings
    // back in line a panel whose flag was set through storeIsShow.
    fpvRecord()->setTopbarElementIsShown(0);
    updateMutexUIViewStatus();
}

void ZYRFPVMutexView::resetAllExpandedView() {
    fpvRecord()->setExpandedElementIsShown(0);
    updateMutexUIViewStatus();
}

// Panels keep their current flags until the next broadcast makes them read the record.
void ZYRFPVMutexView::resetAllElements() { ZYRFPVModelManager::resetAllFlag(); }

void ZYRFPVMutexView::enableCameraControlViewAdvanced(bool enable) {
    auto m = fpvRecord();
    const uint32_t noted = m->cameraControlElementIsShown();
    uint32_t c = noted;
    if (enable) {
        c |= kZYRCameraControlElementAdvanced;
        // Enabling from 0 gives 3, or 1 when the advanced side element is expanded, because that
        // one replaces the control bar. Disabling from 3 gives 2.
        if (m->expandedElementIsShown() == kZYRExpandedElementAdvanced) c &= ~kZYRCameraControlElementControlBar;
        else c |= kZYRCameraControlElementControlBar;
        m->setCameraControlElementIsShown(c);
        fnd::NotificationCenter::defaultCenter().post(kEndSpotMeteringNotification);
    } else {
        c |= kZYRCameraControlElementControlBar;
        c &= ~kZYRCameraControlElementAdvanced;
        m->setCameraControlElementIsShown(c);
    }
    // The record is read again instead of comparing `c`, so changes made while the spot metering
    // post was delivered count too. An unchanged value causes no broadcast.
    if (m->cameraControlElementIsShown() != noted) updateMutexUIViewStatus();
}
