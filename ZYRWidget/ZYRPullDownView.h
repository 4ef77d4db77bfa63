/*
 * Holds the items, one button for each, and the closed and open frames between which isDroped_
 * switches the view. Changing the items, direction or selection acts on the views at once, while
 * most plain setters only store a value for the next layout or opening. The view owns its buttons
 * and list but refers to its delegate weakly.
 */
#pragma once
// A drop-down chooser: a bordered button showing the chosen item that grows
// in place into a scrolling list of the items (upward by default), from
// which one is picked; the list then shrinks back into the button.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/Font.h"
#include "ui/ScrollView.h"
#include "ui/Text.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRView.h"

class ZYRPullDownView;

class ZYRPullDownButtonDelegate {
public:
    virtual ~ZYRPullDownButtonDelegate() = default;
    // Called after a row is tapped, once the selection is updated and closing has begun;
    // setSelectedIndex() alone does not call it.
    virtual void didPullDownButton(ZYRPullDownView& view, unsigned selectIndex) = 0;
};

// An entry: a plain or an attributed string.
using ZYRPullDownItem = std::variant<std::string, ui::AttributedString>;

class ZYRPullDownView : public ZYRView {
public:
    // Added to a row number to make its button's tag, and removed again by modulo, so row numbers
    // must stay below it.
    static constexpr int kItemTagBase = 10000000;

    // initWithFrame: the bordered button and its list.
    static std::shared_ptr<ZYRPullDownView> create(const ui::Rect& frame);
    ZYRPullDownView() = default;  // from a layout: set up in awakeFromNib
    explicit ZYRPullDownView(const ui::Rect& frame) : ZYRView(frame) {}
    std::string className() const override { return "ZYRPullDownView"; }
    void awakeFromNib() override;

    // Puts the selection, direction, window size and list colour back to their defaults, replacing
    // values set earlier.
    void initObject();
    void initUI();
    const std::vector<ZYRPullDownItem>& items() const { return items_; }
    // Replaces all rows; may be called before initUI(), which then lays them out.
    void setItems(std::vector<ZYRPullDownItem> items);
    void setItems(const std::vector<std::string>& items);
    unsigned direction() const { return direction_; }
    void setDirection(unsigned d);
    unsigned selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(unsigned index);
    // No item chosen: none marked, the button blank, selectedIndex() past the items.
    void clearSelection();
    bool isDroped() const { return isDroped_; }
    // Opens or closes only on a change of state; pullDown() and pickUp() themselves do not touch
    // the flag.
    void setIsDroped(bool d);
    void pullDownAction(ui::Control& sender);
    void buttonsAction(ui::Control& button);
    void pullDown();
    void pickUp();
    void pressDown(ui::Control& button);
    void pressUp(ui::Control& button);
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;

    const std::optional<ui::Font>& font() const { return font_; }
    void setFont(std::optional<ui::Font> f);
    ui::Rect originFrame() const { return originFrame_; }
    // Rows and the open frame follow at the next setItems().
    void setOriginFrame(ui::Rect r) { originFrame_ = r; }
    ui::Rect pullDownFrame() const { return pullDownFrame_; }
    unsigned visibleItemsNum() const { return visibleItemsNum_; }
    // The list's height follows at the next setItems(), but scrolling to a selection uses the new
    // number at once.
    void setVisibleItemsNum(unsigned n) { visibleItemsNum_ = n; }
    ui::Color pullDownBgColor() const { return pullDownBgColor_; }
    // Takes effect at the next opening.
    void setPullDownBgColor(ui::Color c) { pullDownBgColor_ = c; }
    std::shared_ptr<ZYRPullDownButtonDelegate> delegate() const { return delegate_.lock(); }
    // Held weakly: the caller must keep the delegate alive, or taps go unreported.
    void setDelegate(std::weak_ptr<ZYRPullDownButtonDelegate> d) { delegate_ = std::move(d); }
    std::function<void()> pullDownCompletion() const { return pullDownCompletion_; }
    void setPullDownCompletion(std::function<void()> c) { pullDownCompletion_ = std::move(c); }
    const std::vector<std::shared_ptr<ZYRButton>>& itemButtons() const { return itemButtons_; }
    const std::shared_ptr<ZYRButton>& pullDownButton() const { return pullDownButton_; }
    const std::shared_ptr<ui::ScrollView>& containerView() const { return containerView_; }

private:
    ui::Font titleFont() const;
    void wire();
    std::vector<ZYRPullDownItem> items_;
    // Same order and count as items_ once laid out; empty while items wait for initUI().
    std::vector<std::shared_ptr<ZYRButton>> itemButtons_;
    std::shared_ptr<ZYRButton> pullDownButton_;
    std::shared_ptr<ui::ScrollView> containerView_;
    // Closed and open frames, both in the superview's coordinates.
    ui::Rect originFrame_, pullDownFrame_;
    // Equal to the item count after clearSelection(), so check it before using it as an index.
    unsigned selectedIndex_ = 0;
    bool isDroped_ = false;
    // 0 opens downward, 1 upward.
    unsigned direction_ = 1;
    unsigned visibleItemsNum_ = 6;
    ui::Color pullDownBgColor_ = ui::Color::black();
    std::optional<ui::Font> font_;
    std::weak_ptr<ZYRPullDownButtonDelegate> delegate_;
    std::function<void()> pullDownCompletion_;
    // Whether the present main button has its targets; stops them being added twice.
    bool wired_ = false;
};
