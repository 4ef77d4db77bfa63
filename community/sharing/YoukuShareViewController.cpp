/*
 * Runs the form that collects a film's title, description, tags and visibility and hands them to
 * the shared client for upload. viewDidLoad builds the inputs and the authorization page, then
 * doSignin either opens the form for publishing or asks the user to log in. Alert answers come
 * back through one handler that picks the action by the alert's tag. publishAction fills the
 * client's upload record, starts the copy of the film and closes the form, so the upload goes on
 * in the client without it. The token lives both in the client and in the secure store, and
 * signing out empties both.
 */
#include "community/sharing/YoukuShareViewController.h"

#include <algorithm>

#include "ZYRWidget/AdvanceTextField.h"
#include "community/sharing/YoukuUploader.h"
#include "community/sharing/ZYRShareFormParts.h"
#include "community/sharing/ZYRYoukuAPIClient.h"
#include "fnd/SecureStore.h"
#include "fnd/ThreadCheck.h"
#include "ui/BarButtonItem.h"
#include "ui/Font.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Strings.h"
#include "ui/TableViewCell.h"
#include "ui/Toolbar.h"

namespace youkuShareForm {

constexpr double kFieldX = 15;
// Indexed by section, then row. The zeros fill the second row of sections 1 and 3, which have one
// row each in kRows. The description's 135 is its 125-high text view with 5 above and 5 below.
constexpr double kRowHeights[4][2] = {{44, 135}, {44, 0}, {50, 50}, {44, 0}};
constexpr int kRows[4] = {2, 1, 2, 1};
// The bars' inputs: the title, the description, the tags.
using ZYRShareFormParts::kDescription, ZYRShareFormParts::kTags, ZYRShareFormParts::kTitle;

// The field or view out of its former cell, into this one, sized to the
// table first so that its flexible width follows the table from there.
void moveInto(const std::shared_ptr<ui::View>& input, ui::TableViewCell& cell, double width, double height) {
    // Each input exists once while cells are made anew, so it has to leave its old cell before
    // joining the next.
    if (input->superviewPtr()) input->removeFromSuperview();
    cell.setFrame({0, 0, width, height});
    cell.layoutIfNeeded();
    cell.contentView()->addSubview(input);
}

}  // namespace youkuShareForm

YoukuShareViewController::YoukuShareViewController() = default;

YoukuShareViewController::~YoukuShareViewController() {
    // An alert may still be held elsewhere when the form goes; detaching the form keeps a late
    // button tap from being sent to it.
    if (alert_) alert_->setDelegate({});
}

std::string YoukuShareViewController::fileSizeText(const std::string& prefix, double bytes) {
    return prefix + ZYRShareFormParts::fileSizeText(bytes);
}

// Callers test the result for null, because viewDidLoad sets the item only when the form sits in a
// navigation controller.
std::shared_ptr<ui::BarButtonItem> YoukuShareViewController::publishItem() const {
    return const_cast<YoukuShareViewController*>(this)->navigationItem()->rightBarButtonItem();
}

void YoukuShareViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    using namespace youkuShareForm;
    // The form owns the buttons, inputs and page whose callbacks are set below. Capturing it
    // weakly avoids ownership cycles that would keep it alive after it is closed.
    std::weak_ptr<YoukuShareViewController> weak = me();
    auto client = ZYRYoukuAPIClient::sharedClient();
    if (navigationController()) {
        auto cancel = ui::BarButtonItem::systemItem(ui::BarButtonSystemItem::Cancel);
        cancel->setAction([weak](ui::BarButtonItem&) {
            if (auto form = weak.lock()) form->cancelAction();
        });
        navigationItem()->setLeftBarButtonItem(cancel);
        auto publish = ui::BarButtonItem::titled(ui::localizedString("publish"), ui::BarButtonItemStyle::Done);
        publish->setAction([weak](ui::BarButtonItem&) {
            if (auto form = weak.lock()) form->publishAction();
        });
        // Publishing needs a token, so the button stays off until doSignin finds one or
        // youkuAuthorizeSuccess reports a new one.
        publish->setEnabled(false);
        navigationItem()->setRightBarButtonItem(publish);
    }

    tableView_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped);
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(me()));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(me()));
    view()->addSubview(tableView_);
    setupTableHeaderView();

    titleField_ = std::make_shared<AdvanceTextField>();
    titleField_->setPlaceholder(ui::localizedString("title"));
    titleField_->setKeyboardType(ui::KeyboardType::Default);
    // The two flags switch the bar's previous and next steps. The title is the first input and has
    // no previous, the description has both, and the tags come last and have no next.
    titleField_->setInputAccessoryView(makeAccessoryBar(kTitle, false, true));
    // descView_ is made just below, but the block reads it only when the return key is pressed, by
    // which time it is set.
    titleField_->onReturnKeyPressed([weak] {
        if (auto form = weak.lock()) form->descView_->becomeFirstResponder();
    });

    descView_ = std::make_shared<ui::TextView>();
    descView_->setBackgroundColor(ui::Color::clear());
    descView_->setFont(ui::Font::systemFont(16));
    descView_->setTextColor(ui::Color::black());
    descView_->setKeyboardType(ui::KeyboardType::Default);
    descView_->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(me()));
    descView_->setInputAccessoryView(makeAccessoryBar(kDescription, true, true));
    descPlaceHolder_ = std::make_shared<ui::Label>(ui::Rect{10, 0, 200, 40});
    descPlaceHolder_->setFont(ui::Font::systemFont(16));
    descPlaceHolder_->setTextColor(ui::Color::rgb(170, 170, 170));
    descPlaceHolder_->setBackgroundColor(ui::Color::clear());
    descPlaceHolder_->setText(ui::localizedString("description"));
    // The placeholder lies on top of the text view, so it must let touches through or a tap on it
    // would not start editing.
    descPlaceHolder_->setUserInteractionEnabled(false);
    descView_->addSubview(descPlaceHolder_);

    tagField_ = std::make_shared<AdvanceTextField>();
    tagField_->setPlaceholder(ui::localizedString("tags"));
    tagField_->setKeyboardType(ui::KeyboardType::Default);
    tagField_->setInputAccessoryView(makeAccessoryBar(kTags, true, false));
    tagField_->onReturnKeyPressed([weak] {
        if (auto form = weak.lock()) form->tagField_->resignFirstResponder();
    });

    // The value is the chosen row of section 2: 0 is public, 1 is friends only.
    accessControl_ = 0;

    authPage_ = ZYRViewController::create<ZYRYoukuAuthorizationViewController>();
    authPage_->setDelegate(std::static_pointer_cast<ZYRYoukuAuthorizationViewControllerDelegate>(me()));
    // Going back from the authorization page raises an alert whose button closes the whole form,
    // as its tag selects that branch in alertViewClickedButtonAtIndex.
    authPage_->setBackButtonAction([weak] {
        if (auto form = weak.lock())
            form->showAlert(kAuthFailAlertTag, ui::localizedString("auth_fail"), "", ui::localizedString("OK"), {});
    });

    // The site's refusal of the token during a later upload: signed out.
    client->setUploadYoukuOnLoginAgain([weak] {
        if (auto form = weak.lock()) form->close();
        auto c = ZYRYoukuAPIClient::sharedClient();
        c->resetUploadData();
        c->setAccess_token("");
        fnd::SecureStore::set(kZYRYoukuAccessTokenService, kZYRYoukuAccessTokenAccount, "");
    });

    // Built first, so that a pilot signed in sees the form's rows enabled at once.
    doSignin();
}

void YoukuShareViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // Cancel and Publish sit on the bar.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
}

void YoukuShareViewController::setupTableHeaderView() {
    // The size text is made from fileSize_ here, which is why YoukuActivity::presentForm sets the
    // size before it presents the form.
    auto header = ZYRShareFormParts::makeHeader(view()->bounds().width(), kHeaderImageName,
                                                fileSizeText(ui::localizedString("share_file_size"), fileSize_));
    headerLabel_ = header.label;
    tableView_->setTableHeaderView(header.view);
}

// Stores the bar in bars_ under its input's index and passes that index to moveFocus with the
// tapped segment, so the callback knows which input the move starts from.
std::shared_ptr<ui::Toolbar> YoukuShareViewController::makeAccessoryBar(int index, bool previous, bool next) {
    std::weak_ptr<YoukuShareViewController> weak = me();
    bars_[index] = ZYRShareFormParts::createActionBar(previous, next, [weak, index](int segment) {
        if (auto form = weak.lock()) form->moveFocus(index, segment);
    }, [weak] {
        if (auto form = weak.lock()) form->endAllEditing();
    });
    return bars_[index];
}

// Asks only the input that has the focus to give it up. Null inputs are skipped, so a call before
// viewDidLoad has made them does nothing.
void YoukuShareViewController::endAllEditing() {
    for (ui::Responder* input : {static_cast<ui::Responder*>(titleField_.get()), static_cast<ui::Responder*>(descView_.get()),
                                 static_cast<ui::Responder*>(tagField_.get())})
        if (input && input->isFirstResponder()) input->resignFirstResponder();
}

void YoukuShareViewController::close() {
    endAllEditing();
    // Inside a navigation controller it is the controller that was presented, so that is what has
    // to be dismissed. If nothing presented it, close only ends the editing.
    ui::ViewController* presented = navigationController();
    if (!presented) presented = this;
    if (presented->presentingViewController()) presented->dismiss(true);
}

// Makes room for the keyboard by setting the table's bottom inset to the keyboard's height, for
// example 216 while a 216-high keyboard is up, and back to 0 when it hides. The other insets are
// kept. The sign-in paths can each call this, so the check for existing observations prevents a
// second registration.
void YoukuShareViewController::observeKeyboard() {
    if (!keyboardObservations_.empty()) return;
    std::weak_ptr<YoukuShareViewController> weak = me();
    auto& center = fnd::NotificationCenter::defaultCenter();
    keyboardObservations_.push_back(center.addObserver(ui::kKeyboardDidShowNotification, [weak](const fnd::Notification& n) {
        auto form = weak.lock();
        if (!form || !form->tableView_) return;
        auto inset = form->tableView_->contentInset();
        inset.bottom = ui::Keyboard::frameFromUserInfo(n.userInfo, ui::kKeyboardFrameBeginUserInfoKey).height();
        form->tableView_->setContentInset(inset);
    }));
    keyboardObservations_.push_back(center.addObserver(ui::kKeyboardWillHideNotification, [weak](const fnd::Notification&) {
        auto form = weak.lock();
        if (!form || !form->tableView_) return;
        auto inset = form->tableView_->contentInset();
        inset.bottom = 0;
        form->tableView_->setContentInset(inset);
    }));
}

void YoukuShareViewController::showAlert(int tag, const std::string& title, const std::string& message,
                                         const std::string& cancel, std::vector<std::string> others) {
    // The form follows one alert at a time: the earlier one is detached, so its buttons no longer
    // reach the handler. Tag 0 is for plain messages, which the handler answers with no action.
    if (alert_) alert_->setDelegate({});
    alert_ = std::make_shared<ui::AlertView>(title, message, std::static_pointer_cast<ui::AlertViewDelegate>(me()),
                                             cancel, std::move(others));
    alert_->setTag(tag);
    alert_->show();
}

// Decides by the client's token alone. With one, Publish is enabled and the keyboard is observed;
// without one, the login alert leads either to the authorization page or to closing the form.
void YoukuShareViewController::doSignin() {
    auto client = ZYRYoukuAPIClient::sharedClient();
    if (!client->access_token().empty()) {
        if (auto publish = publishItem()) publish->setEnabled(true);
        if (tableView_) tableView_->reloadSections({3});
        observeKeyboard();
    } else {
        showAlert(kLoginAlertTag, ui::localizedString("please_login"), "", ui::localizedString("Cancel"),
                  {ui::localizedString("login_button_login")});
    }
}

// The state tells only how the authorization page ended. When it is true the access token has
// still to arrive, so success or failure is settled by the client's later callback. The page is
// popped first in both cases, which puts the form back on screen before a failure alert appears.
void YoukuShareViewController::youkuAuthenticationFinishInViewController(ZYRYoukuAuthorizationViewController&, bool state) {
    if (auto* navigation = navigationController()) navigation->popViewController(true);
    if (!state) {
        youkuAuthorizeFailed();
        return;
    }
    // Held strongly until the exchange answers, then let go.
    auto form = me();
    ZYRYoukuAPIClient::sharedClient()->setRequestAccessTokenFinish([form](bool ok) {
        ZYRYoukuAPIClient::sharedClient()->setRequestAccessTokenFinish({});
        if (ok) form->youkuAuthorizeSuccess();
        else form->youkuAuthorizeFailed();
    });
}

void YoukuShareViewController::youkuAuthorizeSuccess() {
    if (auto publish = publishItem()) publish->setEnabled(true);
    observeKeyboard();
}

// Tag 0 means the alert's button triggers nothing here, so the form stays open with what was
// typed.
void YoukuShareViewController::youkuAuthorizeFailed() {
    showAlert(0, kAuthorizeFailedTitle, "", "OK", {});
}

// Drops the upload data but keeps the token, so the next share finds the user still signed in;
// signOut clears both.
void YoukuShareViewController::cancelAction() {
    close();
    ZYRYoukuAPIClient::sharedClient()->resetUploadData();
}

void YoukuShareViewController::cancelUpload() { YoukuUploader::sharedInstance()->cancel(); }

void YoukuShareViewController::signOut() {
    close();
    auto client = ZYRYoukuAPIClient::sharedClient();
    client->resetUploadData();
    client->setAccess_token("");
    // Emptying the stored token as well keeps it from outliving the one just cleared in the
    // client.
    fnd::SecureStore::set(kZYRYoukuAccessTokenService, kZYRYoukuAccessTokenAccount, "");
}

void YoukuShareViewController::publishAction() {
    ZYR_ASSERT_MAIN_THREAD();
    // Only the title is required; an empty description or empty tags go into the record as they
    // are.
    if (titleField_->text().empty()) {
        showAlert(0, ui::localizedString("more_info_required"), ui::localizedString("title_is_required"),
                  ui::localizedString("ok"), {});
        return;
    }
    endAllEditing();
    auto client = ZYRYoukuAPIClient::sharedClient();
    // This is the client's own record, and the copy's callback asks the client for it again. It
    // therefore has to be filled before the copy starts.
    auto& record = *client->uploadYoukuModel();
    record.setTitle(titleField_->text());
    record.setTheDescription(descView_->text());
    record.setTag(tagField_->text());
    record.setFileUrl(contentUrl_);
    record.setPublicType(accessControl_ == 0 ? "all" : "friend");
    // The callback depends on the client and not on the form, which is closed below without
    // waiting for the copy's answer.
    std::weak_ptr<ZYRYoukuAPIClient> weakClient = client;
    client->videoAssetURLToTempFile(record.fileUrl(), [weakClient](bool ok) {
        auto c = weakClient.lock();
        if (!c) return;
        // Only a whole copy is uploaded; a failed one is the album's failure.
        if (ok) {
            c->uploadVideoToYoukuWithModel(c->uploadYoukuModel());
        } else if (const auto& failed = c->uploadYoukuFailed()) {
            // Calling a copy keeps the block alive through its own call, even if it leads to the
            // client's stored one being replaced.
            const auto block = failed;
            block(fnd::Dictionary{{"desc", ui::localizedString("share_copy_failed")}});
        }
    });
    close();
}

int YoukuShareViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    return section >= 0 && section < 4 ? youkuShareForm::kRows[section] : 0;
}

double YoukuShareViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    // Guards the array lookup: an index outside the 4 by 2 table gets the plain height of 44.
    // Inside it, section 0 row 1 gives 135 and section 2 row 0 gives 50.
    if (ip.section < 0 || ip.section > 3 || ip.row < 0 || ip.row > 1) return 44;
    return youkuShareForm::kRowHeights[ip.section][ip.row];
}

// Section 0 holds the title and the description, section 1 the tags, section 2 the two visibility
// choices and section 3 the logout row. Cells are not reused, but the input views are moved from
// cell to cell, so typed text survives a reload.
std::shared_ptr<ui::TableViewCell> YoukuShareViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                          const ui::IndexPath& ip) {
    using namespace youkuShareForm;
    const double width = table.bounds().width();
    if (ip.section == 2) {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle);
        cell->textLabel()->setFont(ui::Font::systemFont(17));
        cell->textLabel()->setText(ui::localizedString(ip.row == 0 ? "public" : "onlyFriend"));
        cell->detailTextLabel()->setFont(ui::Font::systemFont(13));
        cell->detailTextLabel()->setText(ui::localizedString(ip.row == 0 ? "public_desc" : "onlyFriend_desc"));
        // Comparing the row with accessControl_ puts the checkmark on one of the two rows, 0 or 1.
        cell->setAccessoryType(accessControl_ == ip.row ? ui::TableViewCellAccessoryType::Checkmark
                                                        : ui::TableViewCellAccessoryType::None);
        return cell;
    }
    if (ip.section == 3) {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1);
        cell->textLabel()->setFont(ui::Font::systemFont(17));
        cell->textLabel()->setText(ui::localizedString("profile_logoutAccount"));
        return cell;
    }
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
    if (ip.section == 0 && ip.row == 1) {
        moveInto(descView_, *cell, width, kRowHeights[0][1]);
        // In a table 320 wide the text view is 300 wide with 10 on each side, and it ends at 5 +
        // 125 = 130 of the row's 135.
        descView_->setFrame({10, 5, width - 20, 125});
        descView_->setAutoresizingMask(ui::FlexibleWidth);
        return cell;
    }
    const auto& field = ip.section == 0 ? titleField_ : tagField_;
    moveInto(field, *cell, width, 44);
    // In a table 320 wide the field is 280 wide and ends at 295, leaving 25 free on the right.
    field->setFrame({kFieldX, 0, width - 40, 44});
    field->setAutoresizingMask(ui::FlexibleWidth);
    if (ip.section == 1) cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}

void YoukuShareViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, false);
    endAllEditing();
    if (ip.section == 2) {
        accessControl_ = ip.row;
        // Rebuilding the section moves the checkmark, since each cell reads accessControl_ when it
        // is made. The new value must be stored first.
        table.reloadSections({2}, ui::TableViewRowAnimation::None);
    } else if (ip.section == 3) {
        showAlert(kLogoutAlertTag, ui::localizedString("logout_alertTitle"), "", ui::localizedString("Cancel"),
                  {ui::localizedString("OK")});
    }
}

// Clears a selection left on another row as soon as a new row is pressed, so two rows do not look
// chosen together.
void YoukuShareViewController::tableViewDidHighlightRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    if (auto selected = table.indexPathForSelectedRow(); selected && *selected != ip)
        table.deselectRowAtIndexPath(*selected, false);
}

void YoukuShareViewController::tableViewDidUnhighlightRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
}

void YoukuShareViewController::textViewDidChange(ui::TextView& textView) {
    // Hides the placeholder from the first character typed and brings it back once the text is
    // empty again.
    descPlaceHolder_->setAlpha(textView.text().empty() ? 1 : 0);
}

void YoukuShareViewController::alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) {
    // close may release the last outside owner of the form, so this reference keeps it alive until
    // the handler returns.
    auto keep = me();
    auto client = ZYRYoukuAPIClient::sharedClient();
    switch (alertView.tag()) {
        case kLoginAlertTag:
            // Button 0 is the alert's cancel button, and the other titles count from 1. Cancelling
            // the login gives up the share, while Login opens the authorization page.
            if (buttonIndex == 0) {
                close();
                client->resetUploadData();
            } else if (auto* navigation = navigationController()) {
                navigation->pushViewController(authPage_, true);
            }
            break;
        // This alert has a single button, so the index need not be checked.
        case kAuthFailAlertTag:
            close();
            client->resetUploadData();
            break;
        case kLogoutAlertTag:
            // Only OK, at index 1, signs out; Cancel leaves the form and the token as they were.
            if (buttonIndex == 1) signOut();
            break;
        default:
            break;
    }
}
