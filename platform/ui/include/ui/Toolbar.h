#pragma once
// A bar of bar button items in a row, as above a keyboard or at a screen's
// foot: titled and system items become buttons (bold in Done style), an
// item with a custom view shows that view, a fixed space takes its width and
// the flexible spaces share what is left. Without a flexible space the items
// sit from the left. Sized to fit it is as wide as its superview (else the
// screen) and 44 high. The buttons carry the identifier "toolbar-item-N"
// (N the item's index) for scripts.

#include <memory>
#include <vector>

#include "ui/Color.h"
#include "ui/View.h"

namespace ui {

class BarButtonItem;
class Button;

// The platform's values.
enum class BarStyle { Default = 0, Black = 1 };

class Toolbar : public View {
public:
    static constexpr double kHeight = 44;
    static constexpr double kSideMargin = 8;
    static constexpr double kItemGap = 8;

    Toolbar();
    explicit Toolbar(const Rect& frame);
    ~Toolbar() override;
    std::string className() const override { return "Toolbar"; }

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    BarStyle barStyle() const { return style_; }
    void setBarStyle(BarStyle style);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);

    // The view showing an item: its button or custom view; none for spaces
    // and items the bar does not hold.
    std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item) const;

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

private:
    void refresh();
    void applyBackground();
    std::vector<std::shared_ptr<BarButtonItem>> items_;
    // One per item: its button, its custom view or none (spaces).
    std::vector<std::shared_ptr<View>> views_;
    std::shared_ptr<View> hairline_;
    BarStyle style_ = BarStyle::Default;
    bool translucent_ = false;
};

using ToolbarPtr = std::shared_ptr<Toolbar>;

}  // namespace ui
