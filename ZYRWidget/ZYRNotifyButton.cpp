/*
 * Builds the badge dot at the first change of the flag, then only fades its alpha.
 */
#include "ZYRWidget/ZYRNotifyButton.h"

#include "ui/ImageView.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"

void ZYRNotifyButton::setHasNotify(bool has) {
    if (has == hasNotify_) return;
    hasNotify_ = has;
    if (!notifyView_) {
        // The radius is 4 or 3 and the side twice that, so the square view is drawn as a circle.
        double r = UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? 4 : 3;
        auto dot = std::make_shared<ui::View>(ui::Rect(0, 0, 2 * r, 2 * r));
        dot->setBackgroundColor(UIColorZYRUIKit::colorWithR(150, 196, 75, 1.0f));
        dot->layer()->setCornerRadius(r);
        dot->layer()->setMasksToBounds(true);
        dot->setUserInteractionEnabled(false);
        dot->setAlpha(0);
        addSubview(dot);
        ui::Point c;
        // The icon's top-right corner is read once, at creation; without an icon the default point
        // is used.
        if (imageView()) {
            ui::Rect f = imageView()->frame();
            c = {f.maxX(), f.minY()};
        }
        dot->setCenter(c);
        notifyView_ = dot;
    }
    animateAlphaTo(*notifyView_, has ? 1.0f : 0.0f, 0.2f);
}
