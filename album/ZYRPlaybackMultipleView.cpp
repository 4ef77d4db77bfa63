/*
 * Turns taps and swipes on the playback grid into delegate calls and shows the controls for
 * browsing or for selecting. Buttons, tiles and gestures arrive through the outlets and actions
 * registered here, and the type set by setType decides what a tile tap means. The view does not
 * change the selection or the page itself; it reports the request and leaves the rest to the
 * delegate. Without a delegate these requests go nowhere.
 */
#include "album/ZYRPlaybackMultipleView.h"

#include "ZYRWidget/ZYRIndicatorView.h"
#include "album/ZYRPlaybackAccessAlert.h"
#include "analytics/Analytics.h"
#include "fnd/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/Gestures.h"
#include "ui/Label.h"

namespace {
// A template because the outlets are buttons as well as labels; an outlet that is not connected is
// skipped.
template <class T>
void gridSetHidden(const std::weak_ptr<T>& view, bool hidden) {
    if (auto v = view.lock()) v->setHidden(hidden);
}
}  // namespace

ZYRPlaybackMultipleView::ZYRPlaybackMultipleView() = default;

ZYRPlaybackMultipleView::~ZYRPlaybackMultipleView() {
    // The recognizers' callbacks capture this view by raw pointer. If something else keeps the
    // container alive, a later swipe would call into a destroyed view, so they are taken off
    // first.
    if (auto container = tileContainer_.lock()) {
        if (upSwipe_) container->removeGestureRecognizer(upSwipe_.get());
        if (downSwipe_) container->removeGestureRecognizer(downSwipe_.get());
    }
}

void ZYRPlaybackMultipleView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("indicatorView", indicatorView_);
    outlets.outlet("photoNumLabel", photoNumLabel_);
    outlets.outlet("videoNumLabel", videoNumLabel_);
    outlets.outlet("selectedItemLabel", selectedItemLabel_);
    outlets.outlet("backButton", backButton_);
    outlets.outlet("selectAllInPageButton", selectAllInPageButton_);
    outlets.outlet("selectAllPhotoButton", selectAllPhotoButton_);
    outlets.outlet("deleteButton", deleteButton_);
    outlets.outlet("enterMultipleSelecteButton", enterMultipleSelecteButton_);
    outlets.outlet("downloadButton", downloadButton_);
    outlets.outlet("albumButton", albumButton_);
    outlets.outlet("topBarBgView", topBarBgView_);
    outlets.outlet("bottomBarBgView", bottomBarBgView_);
    outlets.outlet("tileContainer", tileContainer_);
    outlets.outletCollection("tiles", tiles_);
    // All tiles share this one action, and the control's tag is what tells them apart.
    outlets.action("tileAction", [this](ui::Control& c, const ui::Event*) { tileAction(c.tag()); });
    outlets.action("editAction", [this](ui::Control&, const ui::Event*) { editAction(); });
    outlets.action("backAction", [this](ui::Control&, const ui::Event*) { backAction(); });
    outlets.action("selectAllAction", [this](ui::Control&, const ui::Event*) { selectAllAction(); });
    outlets.action("selectAllInPageAction", [this](ui::Control&, const ui::Event*) { selectAllInPageAction(); });
    outlets.action("pageUpAction", [this](ui::Control&, const ui::Event*) { pageUpAction(); });
    outlets.action("pageDownAction", [this](ui::Control&, const ui::Event*) { pageDownAction(); });
    outlets.action("deleteAction", [this](ui::Control&, const ui::Event*) { deleteAction(); });
    outlets.action("downloadAction", [this](ui::Control&, const ui::Event*) { downloadAction(); });
    outlets.action("albumAction", [this](ui::Control&, const ui::Event*) { albumAction(); });
}

void ZYRPlaybackMultipleView::viewDidInit() {
    if (!subviews().empty()) subviews().front()->setFrame(bounds());
    if (auto indicator = indicatorView()) indicator->setIsVertical(true);
    if (auto container = tileContainer_.lock()) {
        upSwipe_ = std::make_shared<ui::SwipeGestureRecognizer>([this](ui::GestureRecognizer& g) {
            // Acting only on the Ended state gives one page turn per swipe, whatever other states
            // the recognizer reports.
            if (g.state() == ui::GestureState::Ended) swipeUpAction();
        });
        upSwipe_->direction = ui::SwipeDirectionUp;
        downSwipe_ = std::make_shared<ui::SwipeGestureRecognizer>([this](ui::GestureRecognizer& g) {
            if (g.state() == ui::GestureState::Ended) swipeDownAction();
        });
        downSwipe_->direction = ui::SwipeDirectionDown;
        container->addGestureRecognizer(upSwipe_);
        container->addGestureRecognizer(downSwipe_);
    }
    // Comes last so that the buttons match the browsing type from the start, whatever the layout
    // had hidden.
    setType(TypeBrowsing);
}

// Tiles whose view is gone are left out, so a position in the result can be lower than the tile's
// position in the outlet collection.
std::vector<std::shared_ptr<ui::Button>> ZYRPlaybackMultipleView::tiles() const {
    std::vector<std::shared_ptr<ui::Button>> out;
    for (const auto& t : tiles_)
        if (auto b = t.lock()) out.push_back(b);
    return out;
}

// Changes only what this view shows and tells the delegate nothing. Any value other than
// TypeBrowsing is shown as selecting: the edit and album buttons go, and the selection label,
// back, select, delete and download buttons appear.
void ZYRPlaybackMultipleView::setType(unsigned type) {
    ZYR_ASSERT_MAIN_THREAD();
    type_ = type;
    const bool browsing = type == TypeBrowsing;
    gridSetHidden(enterMultipleSelecteButton_, !browsing);
    gridSetHidden(albumButton_, !browsing);
    gridSetHidden(selectedItemLabel_, browsing);
    // Goes through pointers to the members, which avoids copying each weak pointer into the list.
    for (const auto* b : {&backButton_, &selectAllInPageButton_, &selectAllPhotoButton_, &deleteButton_, &downloadButton_})
        gridSetHidden(*b, browsing);
}

// One channel for all selection requests, not just deleting. The type is 2 to start selecting, 3
// to leave it, 4 for a tapped tile, 5 and 7 for the select-all button, 6 and 8 for the page
// button. The index carries meaning only with 4; the others pass 0.
void ZYRPlaybackMultipleView::doDeleteAction(unsigned type, unsigned index) {
    if (auto d = delegate()) d->didMultipleViewDoDeleteAction(*this, type, index);
}

void ZYRPlaybackMultipleView::tileAction(int tag) {
    analytics::logEvent("FPV_PlaybackView_MultipleView_Button_selectPhoto");
    // Takes the last digit of the tag as the tile's index, so tag 13 gives 3. Adding 10 before the
    // second remainder keeps a negative tag in range: -3 becomes 7, where a direct cast to
    // unsigned would give a huge number. The result is 0 to 9 and is not compared here with the
    // number of files on the page.
    const unsigned index = static_cast<unsigned>((tag % 10 + 10) % 10);
    // While browsing, a tap opens the file; otherwise the same tap is sent as a selection request
    // for that tile.
    if (type_ == TypeBrowsing) {
        if (auto d = delegate()) d->didMultipleViewToViewSinglePhotoAtIndex(*this, index);
        return;
    }
    doDeleteAction(4, index);
}

void ZYRPlaybackMultipleView::editAction() {
    analytics::logEvent("FPV_PlaybackView_MultipleView_Button_Edit");
    doDeleteAction(2, 0);
}

void ZYRPlaybackMultipleView::backAction() {
    analytics::logEvent("FPV_PlayBackView_MultipleView_Button_Back");
    doDeleteAction(3, 0);
}

void ZYRPlaybackMultipleView::selectAllAction() {
    analytics::logEvent("FPV_PlaybackView_MultipleView_Button_SelectAll");
    auto b = selectAllPhotoButton();
    // The button's selected state chooses between two requests: 5 when it is not selected, 7 when
    // it is. A missing button counts as not selected. The state is only read here, so it has to be
    // updated elsewhere for the next tap to send the other request.
    doDeleteAction(b && b->isSelected() ? 7 : 5, 0);
}

void ZYRPlaybackMultipleView::selectAllInPageAction() {
    analytics::logEvent("FPV_PlaybackView_MultipleView_Button_SelectAllInPage");
    auto b = selectAllInPageButton();
    // Same scheme as selectAllAction, with 6 and 8 for the button of the current page.
    doDeleteAction(b && b->isSelected() ? 8 : 6, 0);
}

void ZYRPlaybackMultipleView::pageUpAction() {
    analytics::logEvent("FPV_PlaybackView_MultipleView_Button_PageUp");
    if (auto d = delegate()) d->didMultipleViewPressVirtualButton(*this, kPressPageUp);
}

void ZYRPlaybackMultipleView::pageDownAction() {
    analytics::logEvent("FPV_PlaybackView_MultipleView_Button_PageDown");
    if (auto d = delegate()) d->didMultipleViewPressVirtualButton(*this, kPressPageDown);
}

void ZYRPlaybackMultipleView::swipeUpAction() {
    analytics::logEvent("FPV_PlaybackView_MultipleView_swipeGesture_Up");
    // The directions cross over: swiping up pushes the grid upwards and brings the next page, so
    // it sends the page-down press, just as the page-down button does.
    if (auto d = delegate()) d->didMultipleViewPressVirtualButton(*this, kPressPageDown);
}

void ZYRPlaybackMultipleView::swipeDownAction() {
    analytics::logEvent("FPV_PlaybackView_MultipleView_swipeGesture_Down");
    // The counterpart of swipeUpAction: pulling the grid down goes back a page.
    if (auto d = delegate()) d->didMultipleViewPressVirtualButton(*this, kPressPageUp);
}

void ZYRPlaybackMultipleView::deleteAction() {
    analytics::logEvent("FPV_PlayBackView_MultipleView_Button_Delete");
    // Nothing is deleted at this point; the delegate is asked to have the deletion confirmed
    // first.
    if (auto d = delegate()) d->didMultipleViewNeedEnsureIsDelete(*this, true);
}

void ZYRPlaybackMultipleView::downloadAction() {
    analytics::logEvent("FPV_PlaybackVew_MultipleView_Button_DownloadFiles");
    // Checked before the delegate hears of it, so no confirmation appears for a download that
    // could not be stored. The check shows its own alert, so returning silently is enough.
    if (!ZYRPlaybackCheckLibraryAccess()) return;
    if (auto d = delegate()) d->didMultipleViewNeedEnsureDownload(*this, true);
}

void ZYRPlaybackMultipleView::albumAction() {
    if (auto d = delegate()) d->didMultipleViewEnterAlbum(*this);
}
