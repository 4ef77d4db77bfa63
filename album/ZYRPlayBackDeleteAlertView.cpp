/*
 * Asks a question and passes each button press to its delegate, without deciding or closing
 * anything itself. registerOutlets ties names to the weak handles; viewDidInit then uses them for
 * corners, button titles and the first question, so the outlets must be connected before it runs.
 * Later calls to setType change the title only.
 */
#include "album/ZYRPlayBackDeleteAlertView.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "album/ZYRPlayBackModel.h"
#include "analytics/Analytics.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Strings.h"

void ZYRPlayBackDeleteAlertView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("confirmDeleteButton", confirmDeleteButton_);
    outlets.outlet("cancelDeleteButton", cancelDeleteButton_);
    outlets.outlet("topBgView", topBgView_);
    outlets.outlet("bottomBgView", bottomBgView_);
    outlets.outlet("titleView", titleView_);
    outlets.action("confirmAction", [this](ui::Control&, const ui::Event*) { confirmAction(); });
    outlets.action("cancelAction", [this](ui::Control&, const ui::Event*) { cancelAction(); });
    outlets.action("backAction", [this](ui::Control&, const ui::Event*) { backAction(); });
}

void ZYRPlayBackDeleteAlertView::viewDidInit() {
    // The test matters because front() on an empty list is undefined.
    if (!subviews().empty()) subviews().front()->setFrame(bounds());
    // The top panel takes the first two corner flags and the bottom panel the last two, so
    // together they look like one rounded box.
    if (auto top = topBgView_.lock()) roundCornersOnTopLeft(*top, true, true, false, false, kCornerRadius);
    if (auto bottom = bottomBgView_.lock()) roundCornersOnTopLeft(*bottom, false, false, true, true, kCornerRadius);
    if (auto b = confirmDeleteButton()) b->setTitle(ui::localizedString("playback_delete_yes"));
    if (auto b = cancelDeleteButton()) b->setTitle(ui::localizedString("playback_delete_no"));
    // A type chosen before this point is overwritten with 0, the single-file delete.
    setType(0);
}

void ZYRPlayBackDeleteAlertView::setType(int type) {
    // Stored before the lookup, so an unknown type is kept in type() while the title still shows
    // the earlier question.
    type_ = type;
    const auto key = ZYRPlayBackModel::dialogTitleKey(type);
    if (!key) return;
    if (auto title = titleView()) title->setText(ui::localizedString(*key));
}

void ZYRPlayBackDeleteAlertView::confirmAction() {
    analytics::logEvent("FPV_PlayBackView_DeleteAlertView_Button_ConfirmDelete");
    // The locked pointer keeps the delegate alive during the call. If the delegate is gone, the
    // press is logged and nothing else happens.
    if (auto d = delegate_.lock()) d->confirmDeleteButtonActionInZYRPlayBackDeleteAlertView(*this);
}

void ZYRPlayBackDeleteAlertView::cancelAction() {
    analytics::logEvent("FPV_PlayBackView_DeleteAlertView_Button_CancelDelete");
    if (auto d = delegate_.lock()) d->cancelDeleteButtonActionInZYRPlayBackDeleteAlertView(*this);
}

void ZYRPlayBackDeleteAlertView::backAction() {
    analytics::logEvent("FPV_PlayBackView_DeleteAlertView_Button_Back");
    if (auto d = delegate_.lock()) d->backButtonActionInZYRPlayBackDeleteAlertView(*this);
}
