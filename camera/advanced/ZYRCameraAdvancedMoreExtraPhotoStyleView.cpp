/*
 * Adds a second page with three steppers to the value grid. A touch on the custom cell slides that
 * page in and the back button returns to the grid. The stepper callbacks all end in step, which
 * finds the value concerned, changes it through its setter, reports the result to
 * photoStyleDelegate and plays a sound. The setters themselves report nothing, so a value passed
 * in from outside is shown without being sent back. initCustomView has to run before the steppers
 * are used, because it makes this view their delegate.
 */
#include "camera/advanced/ZYRCameraAdvancedMoreExtraPhotoStyleView.h"

#include <algorithm>

#include "flightkit/ZYRVoiceManager.h"
#include "fnd/Format.h"
#include "ui/Strings.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"

namespace {

constexpr float kPageDuration = 0.3f;
constexpr const char* kStepSound = "click.mp3";
constexpr const char* kResetSound = "click.wav";

}  // namespace

void ZYRCameraAdvancedMoreExtraPhotoStyleView::registerOutlets(ui::OutletRegistry& r) {
    // The grid's own outlets are registered by the base class; without this call its container and
    // content would stay null.
    ZYRCameraAdvancedMoreExtraView::registerOutlets(r);
    r.outlet("customView", customView_);
    r.outlet("backButton", backButton_);
    r.outlet("highlightedView", highlightedView_);
    r.outlet("sharpnessTitle", sharpnessTitle_);
    r.outlet("contrastTitle", contrastTitle_);
    r.outlet("saturationTitle", saturationTitle_);
    r.outlet("sharpnessView", sharpnessView_);
    r.outlet("contrastView", contrastView_);
    r.outlet("saturationView", saturationView_);
    r.action("backAction:", [this](ui::Control&, const ui::Event*) { backAction(); });
}

// Puts the page into its starting state directly, at zero duration. setIsInCustom(false) could not
// do it: the flag is already false in a new view, so the call would return before hiding anything.
void ZYRCameraAdvancedMoreExtraPhotoStyleView::initCustomView() {
    isInCustom_ = false;
    if (auto t = sharpnessTitle()) t->setText(ui::localizedString("Camera_Sharpe_intro"));
    if (auto t = saturationTitle()) t->setText(ui::localizedString("Camera_Saturation_intro"));
    if (auto t = contrastTitle()) t->setText(ui::localizedString("Camera_Contrast_intro"));
    auto back = backButton();
    auto highlighted = highlightedView();
    if (back && highlighted) bindHighlightedView(*back, *highlighted);
    auto me = std::static_pointer_cast<ZYRIncreaseReduceViewDelegate>(
        std::static_pointer_cast<ZYRCameraAdvancedMoreExtraPhotoStyleView>(self()));
    for (const auto& stepper : {sharpnessView(), contrastView(), saturationView()}) {
        if (!stepper) continue;
        stepper->setDelegate(me);
        // Written here because the setters skip an unchanged value: a first value of 0 would leave
        // the label as the layout made it.
        if (auto label = stepper->valueLabel()) label->setText("0");
        // Every value starts at 0, where there is nothing to reset.
        if (auto reset = stepper->resetButton()) ::setHidden(*reset, true, 0.0, ZYRPopTransitionFade, {});
    }
    if (auto custom = customView()) ::setHidden(*custom, true, 0.0, ZYRPopTransitionRight, {});
}

namespace {

// Stores the limited value; the stepper shows it and offers reset away from 0.
void applyStyleValue(std::int8_t& stored, int value, ZYRIncreaseReduceView* stepper) {
    // Limited as an int before narrowing: 200 becomes 3, whereas narrowing first would make it -56
    // and then -3.
    const auto v = static_cast<std::int8_t>(std::clamp(value, -int{kZYRPhotoStyleLimit}, int{kZYRPhotoStyleLimit}));
    // An unchanged value leaves the label alone and starts no fade on the reset button.
    if (v == stored) return;
    stored = v;
    // The value is already stored at this point, so it is kept even when the layout has no stepper
    // for it.
    if (!stepper) return;
    if (auto label = stepper->valueLabel()) label->setText(fnd::format("%d", int{v}));
    if (auto reset = stepper->resetButton()) ::setHidden(*reset, v == 0, ZYRPopTransitionFade);
}

}  // namespace

void ZYRCameraAdvancedMoreExtraPhotoStyleView::setSharpness(int value) {
    applyStyleValue(sharpness_, value, sharpnessView().get());
}

void ZYRCameraAdvancedMoreExtraPhotoStyleView::setContrast(int value) {
    applyStyleValue(contrast_, value, contrastView().get());
}

void ZYRCameraAdvancedMoreExtraPhotoStyleView::setSaturation(int value) {
    applyStyleValue(saturation_, value, saturationView().get());
}

void ZYRCameraAdvancedMoreExtraPhotoStyleView::setIsInCustom(bool inCustom) {
    if (inCustom == isInCustom_) return;
    isInCustom_ = inCustom;
    auto custom = customView();
    auto container = moreExtraViewContinerView();
    auto page = inCustom ? std::static_pointer_cast<ui::View>(custom) : std::static_pointer_cast<ui::View>(container);
    // The view takes the height of the page about to show and keeps its position and width. If
    // that page is missing, the height stays as it is.
    if (page) {
        const ui::Rect f = frameByBounds(*this);
        animateFrameByBoundsTo(*this, {f.x(), f.y(), f.width(), page->frame().height()}, kPageDuration);
    }
    // The pages use opposite transitions, right for the custom page and left for the grid, so that
    // they change places like neighbours.
    if (custom) ::setHidden(*custom, !inCustom, ZYRPopTransitionRight);
    if (container) ::setHidden(*container, inCustom, ZYRPopTransitionLeft);
}

void ZYRCameraAdvancedMoreExtraPhotoStyleView::backAction() { setIsInCustom(false); }

void ZYRCameraAdvancedMoreExtraPhotoStyleView::buttonTouched(ZYRCameraAdvancedMoreExtraViewCell& cell) {
    // The custom style is set on its own page, not asked of the owner.
    if (indexOfCell(cell) == kZYRPhotoStyleCustomIndex) {
        setIsInCustom(true);
        return;
    }
    ZYRCameraAdvancedMoreExtraView::buttonTouched(cell);
}

void ZYRCameraAdvancedMoreExtraPhotoStyleView::addActionFromIncreaseReduceView(ZYRIncreaseReduceView& view) {
    step(view, 1, false);
}

void ZYRCameraAdvancedMoreExtraPhotoStyleView::subActionFromIncreaseReduceView(ZYRIncreaseReduceView& view) {
    step(view, -1, false);
}

void ZYRCameraAdvancedMoreExtraPhotoStyleView::resetActionFromIncreaseReduceView(ZYRIncreaseReduceView& view) {
    step(view, 0, true);
}

void ZYRCameraAdvancedMoreExtraPhotoStyleView::step(ZYRIncreaseReduceView& view, int delta, bool reset) {
    using Setter = void (ZYRCameraAdvancedMoreExtraPhotoStyleView::*)(int);
    using Report = void (ZYRCameraAdvancedMoreExtraPhotoStyleViewDelegate::*)(ZYRCameraAdvancedMoreExtraPhotoStyleView&,
                                                                              std::int8_t);
    const std::int8_t* stored = nullptr;
    Setter setter = nullptr;
    Report report = nullptr;
    // The stepper is recognised by its address. A missing outlet gives null here, which never
    // equals the address of a real view, and an unknown stepper ends in the return below.
    if (&view == sharpnessView().get()) {
        stored = &sharpness_;
        setter = &ZYRCameraAdvancedMoreExtraPhotoStyleView::setSharpness;
        report = &ZYRCameraAdvancedMoreExtraPhotoStyleViewDelegate::didMoreExtraPhotoStyleViewSelectSharpness;
    } else if (&view == contrastView().get()) {
        stored = &contrast_;
        setter = &ZYRCameraAdvancedMoreExtraPhotoStyleView::setContrast;
        report = &ZYRCameraAdvancedMoreExtraPhotoStyleViewDelegate::didMoreExtraPhotoStyleViewSelectContrast;
    } else if (&view == saturationView().get()) {
        stored = &saturation_;
        setter = &ZYRCameraAdvancedMoreExtraPhotoStyleView::setSaturation;
        report = &ZYRCameraAdvancedMoreExtraPhotoStyleViewDelegate::didMoreExtraPhotoStyleViewSelectSaturation;
    } else {
        return;
    }
    const int before = *stored;
    // A reset asks for 0 whatever the delta is. A plus at +3 asks for 4, which differs from 3 and
    // so goes on to the setter.
    const int requested = reset ? 0 : before + delta;
    // + at +3 and - at -3 ask for the limit again; reset at 0 asks for nothing.
    if (requested == before) return;
    (this->*setter)(requested);
    // Keeps the view alive while the owner's callback runs, even if the owner lets go of it there.
    // The pointer `stored` leads into this object and is read after the setter, so the report
    // carries the limited value: 3 for a request of 4.
    auto keep = self();
    if (auto d = photoStyleDelegate()) ((*d).*report)(*this, *stored);
    // The sound follows a step even when no delegate is set.
    ZYRVoiceManager::playVoice(reset ? kResetSound : kStepSound);
}
