/*
 * Declares the grid with its stepper page and the interface that receives the stepped values. Two
 * delegates are involved: a touch on a listed style goes to the base class's delegate, a stepped
 * value to photoStyleDelegate, so an owner that wants both has to set both. Towards the steppers
 * the view is itself the delegate. Values given through the setters are stored and shown but not
 * reported.
 */
#pragma once
// Picture style: the grid, and a second page (the custom style, index 3)
// with sharpness, contrast and saturation steppers from -3 to +3.

#include <cstdint>
#include <memory>
#include <string>

#include "camera/advanced/ZYRCameraAdvancedMoreExtraView.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRIncreaseReduceView.h"
#include "ZYRWidget/ZYRLabel.h"

class ZYRCameraAdvancedMoreExtraPhotoStyleView;

// Receives the value after a step or a reset, already limited and stored in the view. The methods
// do nothing by default, so an owner overrides just those it handles.
class ZYRCameraAdvancedMoreExtraPhotoStyleViewDelegate {
public:
    virtual ~ZYRCameraAdvancedMoreExtraPhotoStyleViewDelegate() = default;
    virtual void didMoreExtraPhotoStyleViewSelectContrast(ZYRCameraAdvancedMoreExtraPhotoStyleView& view,
                                                          std::int8_t value) {
        (void)view; (void)value;
    }
    virtual void didMoreExtraPhotoStyleViewSelectSaturation(ZYRCameraAdvancedMoreExtraPhotoStyleView& view,
                                                            std::int8_t value) {
        (void)view; (void)value;
    }
    virtual void didMoreExtraPhotoStyleViewSelectSharpness(ZYRCameraAdvancedMoreExtraPhotoStyleView& view,
                                                           std::int8_t value) {
        (void)view; (void)value;
    }
};

// The list index of the custom style.
inline constexpr int kZYRPhotoStyleCustomIndex = 3;
// Used with both signs, so changing it moves the lower limit too.
inline constexpr std::int8_t kZYRPhotoStyleLimit = 3;

class ZYRCameraAdvancedMoreExtraPhotoStyleView : public ZYRCameraAdvancedMoreExtraView,
                                                 public ZYRIncreaseReduceViewDelegate {
public:
    std::string className() const override { return "ZYRCameraAdvancedMoreExtraPhotoStyleView"; }
    void registerOutlets(ui::OutletRegistry& r) override;

    // Runs last in initWithSettingObject, after the grid has been built, and ties the steppers and
    // the back button to this view.
    void initCustomView() override;
    // Opens the stepper page for the custom cell; other cells take the base class's way to the
    // owner.
    void buttonTouched(ZYRCameraAdvancedMoreExtraViewCell& cell) override;

    // This and the following outlet accessors return null when the layout has no such view or it
    // is gone, so callers check before use.
    std::shared_ptr<ZYRView> customView() const { return customView_.lock(); }
    std::shared_ptr<ZYRButton> backButton() const { return backButton_.lock(); }
    std::shared_ptr<ZYRView> highlightedView() const { return highlightedView_.lock(); }
    std::shared_ptr<ZYRLabel> sharpnessTitle() const { return sharpnessTitle_.lock(); }
    std::shared_ptr<ZYRLabel> contrastTitle() const { return contrastTitle_.lock(); }
    std::shared_ptr<ZYRLabel> saturationTitle() const { return saturationTitle_.lock(); }
    std::shared_ptr<ZYRIncreaseReduceView> sharpnessView() const { return sharpnessView_.lock(); }
    std::shared_ptr<ZYRIncreaseReduceView> contrastView() const { return contrastView_.lock(); }
    std::shared_ptr<ZYRIncreaseReduceView> saturationView() const { return saturationView_.lock(); }

    // The camera's values, limited to -3 ... +3.
    std::int8_t sharpness() const { return sharpness_; }
    std::int8_t contrast() const { return contrast_; }
    std::int8_t saturation() const { return saturation_; }
    // The setters take an int so that a step may ask for one beyond the limit; the value is cut to
    // the range before it is stored.
    void setSharpness(int value);
    void setContrast(int value);
    void setSaturation(int value);

    bool isInCustom() const { return isInCustom_; }
    // Does nothing for the page already showing; otherwise it animates the height and swaps the
    // two pages.
    void setIsInCustom(bool inCustom);
    void backAction();

    // The three callbacks feed one private step: plus as a delta of 1, minus as -1, reset as a
    // request for 0.
    void addActionFromIncreaseReduceView(ZYRIncreaseReduceView& view) override;
    void subActionFromIncreaseReduceView(ZYRIncreaseReduceView& view) override;
    void resetActionFromIncreaseReduceView(ZYRIncreaseReduceView& view) override;

    std::shared_ptr<ZYRCameraAdvancedMoreExtraPhotoStyleViewDelegate> photoStyleDelegate() const {
        return photoStyleDelegate_.lock();
    }
    // Held weakly, so the view does not keep its owner alive. Once the owner is gone, steps still
    // change the display but are reported to nobody.
    void setPhotoStyleDelegate(std::weak_ptr<ZYRCameraAdvancedMoreExtraPhotoStyleViewDelegate> d) {
        photoStyleDelegate_ = std::move(d);
    }

private:
    // The stepper's value and its setter; asks the owner when the request changed it.
    void step(ZYRIncreaseReduceView& view, int delta, bool reset);

    std::weak_ptr<ZYRView> customView_;
    std::weak_ptr<ZYRButton> backButton_;
    std::weak_ptr<ZYRView> highlightedView_;
    std::weak_ptr<ZYRLabel> sharpnessTitle_, contrastTitle_, saturationTitle_;
    std::weak_ptr<ZYRIncreaseReduceView> sharpnessView_, contrastView_, saturationView_;
    // The starting zeros match what initCustomView shows: labels reading \"0\" and hidden reset
    // buttons.
    std::int8_t sharpness_ = 0;
    std::int8_t contrast_ = 0;
    std::int8_t saturation_ = 0;
    bool isInCustom_ = false;
    std::weak_ptr<ZYRCameraAdvancedMoreExtraPhotoStyleViewDelegate> photoStyleDelegate_;
};
