#pragma once
// Equality constraints between views: item1.attr = item2.attr * multiplier +
// constant. Solved in order in the common superview's layout pass; enough
// for edges, centres, width and height with changing constants.

#include <memory>

namespace ui {

class View;

enum class LayoutAttribute { NotAnAttribute = 0, Left = 1, Right = 2, Top = 3, Bottom = 4, Leading = 5,
                             Trailing = 6, Width = 7, Height = 8, CenterX = 9, CenterY = 10 };

class LayoutConstraint {
public:
    static std::shared_ptr<LayoutConstraint> make(const std::shared_ptr<View>& item1, LayoutAttribute attr1,
                                                  const std::shared_ptr<View>& item2, LayoutAttribute attr2,
                                                  double multiplier = 1, double constant = 0);
    std::shared_ptr<View> firstItem() const { return first_.lock(); }
    std::shared_ptr<View> secondItem() const { return second_.lock(); }
    LayoutAttribute firstAttribute() const { return attr1_; }
    LayoutAttribute secondAttribute() const { return attr2_; }
    double multiplier() const { return multiplier_; }
    double constant() const { return constant_; }
    // Marks the owning view for layout.
    void setConstant(double c);
    bool isActive() const { return active_; }
    void setActive(bool a);
    double priority() const { return priority_; }
    void setPriority(double p) { priority_ = p; }

    View* owner_ = nullptr;  // the view that holds it

private:
    std::weak_ptr<View> first_, second_;
    LayoutAttribute attr1_ = LayoutAttribute::NotAnAttribute, attr2_ = LayoutAttribute::NotAnAttribute;
    double multiplier_ = 1, constant_ = 0, priority_ = 1000;
    bool active_ = true;
};

}  // namespace ui
