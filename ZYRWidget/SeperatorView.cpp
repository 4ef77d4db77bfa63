/*
 * Draws an edge line as a tagged subview held by constraints. The short overload works out a width
 * of one pixel and hands over to the long one, which finds or creates the border view, colours it
 * and pins it to three sides of the view. The thickness is a separate constraint on the border
 * itself.
 */
#include "ZYRWidget/SeperatorView.h"

#include "ui/LayoutConstraint.h"
#include "ui/Screen.h"

void addBorderWithBorderPosition(ui::View& view, ZYRBorderPosition p, ui::Color color) {
    // One pixel in points: a scale of 2 gives 0.5, a scale of 3 about 0.333.
    addBorderWithBorderPosition(view, p, color, static_cast<float>(1.0 / ui::Screen::main().scale()));
}

void addBorderWithBorderPosition(ui::View& view, ZYRBorderPosition p, ui::Color color, float width) {
    // Tags 1001 to 1004 mark the four edges; other positions share tag 1000 and get no constraints
    // from the switch.
    int tag = (p >= 1 && p <= 4) ? int(1000 + p) : 1000;
    std::shared_ptr<ui::View> border;
    for (const auto& s : view.subviews())
        if (s->tag() == tag) border = s;
    if (!border) {
        border = std::make_shared<ui::View>(ui::Rect());
        border->setTag(tag);
        view.addSubview(border);
    }
    border->setBackgroundColor(color);
    // Otherwise the border's empty frame would itself be turned into constraints, which would
    // conflict with the ones below.
    border->setTranslatesAutoresizingMaskIntoConstraints(false);
    double scale = ui::Screen::main().scale();
    // A line thinner than a pixel is raised to one: at scale 2, width 0.2 covers 0.4 pixel and
    // becomes 0.5, while width 1 stays 1.
    double t = width * scale < 1 ? 1.0 / scale : width;
    auto self = view.self();
    using A = ui::LayoutAttribute;
    auto c = [](const std::shared_ptr<ui::View>& a, A aa, const std::shared_ptr<ui::View>& b, A ba) {
        return ui::LayoutConstraint::make(a, aa, b, ba, 1, 0);
    };
    auto size = [&](A attr) { return ui::LayoutConstraint::make(border, attr, nullptr, A::NotAnAttribute, 1, t); };
    switch (p) {
        case 1:
            view.addConstraints({c(border, A::Leading, self, A::Leading), c(self, A::Trailing, border, A::Trailing),
                                 c(border, A::Top, self, A::Top)});
            border->addConstraint(size(A::Height));
            break;
        case 2:
            view.addConstraints({c(border, A::Leading, self, A::Leading), c(self, A::Trailing, border, A::Trailing),
                                 c(border, A::Bottom, self, A::Bottom)});
            border->addConstraint(size(A::Height));
            break;
        // For the two side edges top and bottom are pinned, and the thickness becomes a width
        // instead of a height.
        case 3:
            view.addConstraints({c(border, A::Leading, self, A::Leading), c(self, A::Top, border, A::Top),
                                 c(border, A::Bottom, self, A::Bottom)});
            border->addConstraint(size(A::Width));
            break;
        case 4:
            view.addConstraints({c(self, A::Trailing, border, A::Trailing), c(self, A::Top, border, A::Top),
                                 c(border, A::Bottom, self, A::Bottom)});
            border->addConstraint(size(A::Width));
            break;
        default: break;
    }
}
