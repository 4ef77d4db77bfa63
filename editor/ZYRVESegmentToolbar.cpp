/*
 * Turns button tags into behaviour and button lists into layout. Set-up tags the outlets it finds
 * and files them into a left list, a list of all right buttons and a list of the shown ones.
 * Hiding a button refilters the shown list from the full one, and each layout empties both groups
 * and refills them from the lists. A tap updates the tab state first, then goes to the delegate
 * with the tag as its code.
 */
#include "editor/ZYRVESegmentToolbar.h"

#include "fnd/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"

void ZYRVESegmentToolbar::registerClass() { ui::ClassRegistry::shared().registerClass<ZYRVESegmentToolbar>("ZYRVESegmentToolbar"); }

void ZYRVESegmentToolbar::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("containerView", containerView_);
    outlets.outlet("contentView", contentView_);
    outlets.outlet("leftTab", leftTab_);
    outlets.outlet("rightGroup", rightGroup_);
    outlets.outlet("deleteBtn", deleteBtn_);
    outlets.outlet("editBtn", editBtn_);
    outlets.outlet("filterBtn", filterBtn_);
    outlets.action("buttonAction:", [this](ui::Control& control, const ui::Event*) { buttonAction(control); });
}

void ZYRVESegmentToolbar::viewDidInit() {
    // The outlets are weak. These strong references go into the lists, which keep the buttons
    // alive while a layout has them out of their groups.
    auto filter = filterBtn(), edit = editBtn(), remove = deleteBtn();
    leftTabViewList_.clear();
    rightButtonViewList_.clear();
    if (filter) {
        filter->setTag(SegmentToolbarActionFilter);
        leftTabViewList_.push_back(filter);
    }
    if (edit) {
        edit->setTag(SegmentToolbarActionEdit);
        rightButtonViewList_.push_back(edit);
    }
    if (remove) {
        remove->setTag(SegmentToolbarActionDelete);
        rightButtonViewList_.push_back(remove);
    }
    // The full list stays fixed from here on, so a button that is hidden and shown again returns
    // to its old place.
    rightButtonAllViewList_ = rightButtonViewList_;
    if (containerView_) containerView_->setFrame(bounds());
    setUp_ = true;
    // Remembers the frame this first layout uses, so setFrame with the same frame does not repeat
    // it.
    lastFrame_ = frame();
    manageButtons();
}

void ZYRVESegmentToolbar::setFrame(const ui::Rect& frame) {
    ZYRView::setFrame(frame);
    // The layout's own frame comes before the set-up: a layout then would
    // take the controls out of their groups with no list to put them back.
    if (!setUp_ || frame == lastFrame_) return;
    lastFrame_ = frame;
    manageButtons();
}

void ZYRVESegmentToolbar::buttonAction(ui::Control& control) {
    ZYR_ASSERT_MAIN_THREAD();
    auto* button = dynamic_cast<ui::Button*>(&control);
    if (!button) return;
    const auto code = unsigned(button->tag());
    // Tabs toggle; edit (3) and delete (4) skip this block and keep their selected state.
    if (code < kFirstButtonCode) {
        if (button->isSelected()) {
            button->setSelected(false);
        } else {
            button->setSelected(true);
            // Only selecting clears the other tabs. A tap on the selected tab just clears it, so
            // the bar can end with no tab selected.
            for (const auto& tab : leftTabViewList_)
                if (tab.get() != button) tab->setSelected(false);
        }
    }
    // The delegate may let the toolbar go.
    if (auto d = delegate(); d && d->respondsToCall(ZYRVESegmentToolbarCall::veToolbarAction)) d->veToolbarAction(*button, code);
}

void ZYRVESegmentToolbar::hideRightButtons(bool hide) {
    if (auto group = rightGroup()) group->setHidden(hide);
}

void ZYRVESegmentToolbar::hideButton(unsigned code, bool hide) {
    ZYR_ASSERT_MAIN_THREAD();
    std::shared_ptr<ui::Button> button;
    if (code == SegmentToolbarActionEdit) button = editBtn();
    else if (code == SegmentToolbarActionDelete) button = deleteBtn();
    if (button) button->setHidden(hide);
    rightButtonViewList_.clear();
    for (const auto& b : rightButtonAllViewList_)
        if (!b->isHidden()) rightButtonViewList_.push_back(b);
    manageButtons();
}

void ZYRVESegmentToolbar::unselectAllTab() {
    for (const auto& tab : leftTabViewList_) tab->setSelected(false);
}

void ZYRVESegmentToolbar::setTab(unsigned code, bool selected) {
    if (code != SegmentToolbarActionFilter) return;
    auto filter = filterBtn();
    if (!filter) return;
    filter->setSelected(selected);
    if (selected)
        for (const auto& tab : leftTabViewList_)
            if (tab != filter) tab->setSelected(false);
}

void ZYRVESegmentToolbar::manageButtons() {
    const double w = bounds().width(), h = bounds().height();
    if (auto content = contentView()) content->setFrame(bounds());
    // Each control keeps its own size, centred in the height.
    auto row = [h](ui::View& group, const std::vector<std::shared_ptr<ui::Button>>& controls) {
        while (!group.subviews().empty()) group.subviews().back()->removeFromSuperview();
        // The running position ends as the group's width, with a margin after the last control:
        // two buttons 40 wide sit at 16 and 72 and end at 128. An empty list gives 16.
        double x = kSpacing;
        for (const auto& c : controls) {
            const ui::Size size = c->frame().size;
            c->setFrame({x, (h - size.height) / 2, size.width, size.height});
            group.addSubview(c);
            x += size.width + kSpacing;
        }
        return x;
    };
    if (auto left = leftTab()) left->setFrame({0, 0, row(*left, leftTabViewList_), h});
    if (auto right = rightGroup()) {
        // The row must be laid out first, since its width sets the group's left edge: 128 in a bar
        // 320 wide starts at 192.
        const double x = row(*right, rightButtonViewList_);
        right->setFrame({w - x, 0, x, h});
    }
}
