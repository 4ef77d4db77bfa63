/*
 * Runs a column of setting rows whose buttons, icons, titles and marks belong together by index.
 * ZYRCameraMoreRows does the work on the rows, and the view adds the delegate calls and the
 * pull-down handle. viewDidInit has to sort the collections before setObjectArray, so that object
 * i meets row i. A press is turned into a row index for the delegate, and the mark is set
 * separately through setSelectedIndex.
 */
#include "camera/advanced/ZYRCameraAdvancedMoreView.h"

#include <algorithm>

#include "ui/Image.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"

namespace {

constexpr float kMoreCornerRadius = 5.0f;

// The row order is the order of the views in the layout resource, whatever
// order the loader filled the collection in.
template <class T>
void sortBySuperviewOrder(std::vector<std::shared_ptr<T>>& views) {
    // The position is the view's index among its superview's subviews. A null view, or one without
    // a superview, counts as 0 and so sorts to the front.
    auto position = [](const std::shared_ptr<T>& v) -> std::size_t {
        auto parent = v ? v->superview() : nullptr;
        if (!parent) return 0;
        const auto& siblings = parent->subviews();
        auto it = std::find(siblings.begin(), siblings.end(), std::static_pointer_cast<ui::View>(v));
        return static_cast<std::size_t>(it - siblings.begin());
    };
    // Stable, so views with the same index under different parents keep the order they came in.
    std::stable_sort(views.begin(), views.end(),
                     [&](const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) { return position(a) < position(b); });
}

}  // namespace

void ZYRCameraMoreRows::registerOutlets(ui::OutletRegistry& r) {
    // Emptied first, so that no row of an earlier registration is left in the lists.
    buttonArray.clear();
    iconArray.clear();
    titleArray.clear();
    selectArray.clear();
    r.outletCollection("buttonArray", buttonArray);
    r.outletCollection("iconArray", iconArray);
    r.outletCollection("titleArray", titleArray);
    r.outletCollection("selectArray", selectArray);
}

void ZYRCameraMoreRows::sortBySubviewOrder() {
    sortBySuperviewOrder(buttonArray);
    sortBySuperviewOrder(iconArray);
    sortBySuperviewOrder(titleArray);
    sortBySuperviewOrder(selectArray);
}

void ZYRCameraMoreRows::setTitles(const std::vector<ZYRCameraSettingObjectPtr>& objects) {
    // The shorter list decides: with 5 titles and 3 objects, rows 3 and 4 keep the text they have.
    const std::size_t n = std::min(titleArray.size(), objects.size());
    for (std::size_t i = 0; i < n; ++i)
        if (titleArray[i] && objects[i]) titleArray[i]->setText(objects[i]->intro());
}

void ZYRCameraMoreRows::updateIcons() {
    const std::size_t n = std::min(iconArray.size(), objectArray.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& object = objectArray[i];
        // Only settings whose values are pictures and that ask for icon sync change their row's
        // icon; the others keep theirs.
        if (!iconArray[i] || !object || !object->isValueImage() || !object->isIconSync()) continue;
        // An index past the list (a shorter group) has no picture: the icon stays.
        if (!object->hasCurValue()) continue;
        iconArray[i]->setImage(ui::Image::named(object->curValueName()));
    }
}

bool ZYRCameraMoreRows::select(unsigned index) {
    if (index == selectedIndex) return false;
    selectedIndex = index;
    // The no-selection index matches no row, so passing it fades out every mark and no separate
    // clear is needed.
    for (std::size_t i = 0; i < selectArray.size(); ++i)
        if (selectArray[i]) ::setHidden(*selectArray[i], i != index, ZYRPopTransitionFade);
    return true;
}

int ZYRCameraMoreRows::rowOfButton(const ui::Control& button) const {
    // Buttons are compared by address, so the result is the same row index that the titles, icons
    // and objects use.
    for (std::size_t i = 0; i < buttonArray.size(); ++i)
        if (buttonArray[i].get() == &button) return static_cast<int>(i);
    return -1;
}

// ---- The advanced panel's list

void ZYRCameraAdvancedMoreView::registerOutlets(ui::OutletRegistry& r) {
    ZYRView::registerOutlets(r);
    rows_.registerOutlets(r);
    r.outlet("pullDownButton", pullDownButton_);
    r.outlet("pullDownHighlightedView", pullDownHighlightedView_);
    r.action("pressButton:", [this](ui::Control& sender, const ui::Event*) { pressButton(sender); });
    r.action("pullDownAction:", [this](ui::Control&, const ui::Event*) { pullDownAction(); });
}

void ZYRCameraAdvancedMoreView::viewDidInit() {
    ZYRView::viewDidInit();
    roundCornersOnTopLeft(*this, false, true, false, true, kMoreCornerRadius);
    setClipsToBounds(true);
    layer()->setMasksToBounds(true);
    rows_.selectedIndex = kZYRCameraNoSelectionIndex;
    // Needs the outlets filled and the views in their superviews. Until it has run, a button's
    // index need not match the object meant for its row.
    rows_.sortBySubviewOrder();
    auto button = pullDownButton();
    auto highlighted = pullDownHighlightedView();
    if (button && highlighted) bindHighlightedView(*button, *highlighted);
}

void ZYRCameraAdvancedMoreView::setObjectArray(std::vector<ZYRCameraSettingObjectPtr> objects) {
    // Stored first, because updateUI reads the icons from this list; later refreshes call updateUI
    // alone and leave the titles as they are.
    rows_.objectArray = std::move(objects);
    setTitlesWithCameraSettingObjectArray(rows_.objectArray);
    updateUI();
}

void ZYRCameraAdvancedMoreView::setTitlesWithCameraSettingObjectArray(
    const std::vector<ZYRCameraSettingObjectPtr>& objects) {
    rows_.setTitles(objects);
}

void ZYRCameraAdvancedMoreView::updateUI() { rows_.updateIcons(); }

void ZYRCameraAdvancedMoreView::setSelectedIndex(unsigned index) { rows_.select(index); }

void ZYRCameraAdvancedMoreView::pressButton(ui::Control& sender) {
    const int row = rows_.rowOfButton(sender);
    // A sender that is not one of the row buttons is ignored, which also keeps -1 from being cast
    // to a huge unsigned index.
    if (row < 0) return;
    auto keep = self();
    if (auto d = delegate()) d->advancedMoreViewPressButtonWithIndex(*this, static_cast<unsigned>(row));
}

void ZYRCameraAdvancedMoreView::pullDownAction() {
    auto keep = self();
    if (auto d = delegate()) d->advancedMoreViewNeedTurnBack(*this);
}
