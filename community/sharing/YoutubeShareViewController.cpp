/*
 * Collects title, description, tags, category and privacy for a film and hands them to the shared
 * client on Publish. Loading the view starts two independent tasks, the sign-in and the download
 * of the categories, whose answers fill in table rows when they come. Rows are rebuilt from
 * category_, accessControl_ and userEmail_, while the three inputs are single views moved from
 * cell to cell. Closing sets bDismiss_ before the form goes, and late answers test it so that they
 * raise no alert over a closed form. Callbacks hold the form weakly; the token refresh before
 * publishing does not need it at all.
 */
#include "community/sharing/YoutubeShareViewController.h"

#include "ZYRWidget/AdvanceTextField.h"
#include "community/sharing/ZYRShareFormParts.h"
#include "community/sharing/ZYRYoutubeAPIClient.h"
#include "community/sharing/ZYRYoutubeService.h"
#include "community/sharing/ZYRYoutubeSignIn.h"
#include "fnd/Console.h"
#include "fnd/Format.h"
#include "fnd/UserDefaults.h"
#include "fnd/Xml.h"
#include "net/Http.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/BarButtonItem.h"
#include "ui/Font.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Strings.h"
#include "ui/TableViewCell.h"
#include "ui/TextView.h"
#include "ui/Toolbar.h"

#include <algorithm>

namespace {

// Prefixes for the query below; XML matching goes by these addresses, not by the prefixes the
// document itself uses.
const fnd::xml::Namespaces kCategoryNamespaces{{"app", "http://www.w3.org/2007/app"},
                                               {"atom", "http://www.w3.org/2005/Atom"},
                                               {"yt", kZYRYoutubeSchemaNamespace}};
// Selects only the categories that have a yt:assignable child.
constexpr const char* kAssignableCategories = "/app:categories/atom:category[yt:assignable]";

std::string setting(const char* key) { return fnd::UserDefaults::standard().stringForKey(key); }

// Both fields are keys of the string table, looked up when the cell is made.
struct PrivacyRow {
    const char* title;
    const char* detail;
};
// The index of a row is the value kept in accessControl_ and given to the client: 0 public, 1
// unlisted, 2 private. Reordering the rows would change what is published.
constexpr PrivacyRow kPrivacyRows[] = {
    {"public", "public_desc"}, {"unlisted", "unlisted_desc"}, {"private", "private_desc_youtube"}};

}  // namespace

// The description's delegate (a text view and a table both report as scroll views).
class YoutubeShareViewController::DescriptionDelegate final : public ui::TextViewDelegate {
public:
    explicit DescriptionDelegate(std::weak_ptr<YoutubeShareViewController> form) : form_(std::move(form)) {}
    void textViewDidChange(ui::TextView& view) override {
        // The placeholder is a label inside the text view, so it has to be hidden by hand as soon
        // as there is text.
        if (auto form = form_.lock()) form->descPlaceHolder()->setAlpha(view.text().empty() ? 1 : 0);
    }

private:
    // Weak because the form owns this object through descDelegate_; a strong pointer would keep
    // both alive for good.
    std::weak_ptr<YoutubeShareViewController> form_;
};

YoutubeShareViewController::YoutubeShareViewController() = default;

YoutubeShareViewController::~YoutubeShareViewController() {
    // The answer's callback finds no form any more, so the download would be for nothing.
    if (categoriesTask_) categoriesTask_->cancel();
}

// Needs the form to be owned by a shared_ptr already, so it cannot be used in the constructor; the
// setup that needs it is done in viewDidLoad.
std::shared_ptr<YoutubeShareViewController> YoutubeShareViewController::selfForm() {
    return std::static_pointer_cast<YoutubeShareViewController>(shared_from_this());
}

std::string YoutubeShareViewController::fileSizeText(std::uint64_t bytes) {
    return ZYRShareFormParts::fileSizeText(static_cast<double>(bytes));
}

// One service serves the whole process, so a token set by one form stays until it is replaced or
// cleared. The developer key is read again on each call, so a changed setting takes effect.
std::shared_ptr<ZYRYoutubeService> YoutubeShareViewController::youTubeService() {
    static const auto service = std::make_shared<ZYRYoutubeService>();
    service->setDeveloperKey(setting(kZYRYouTubeDeveloperKeyKey));
    return service;
}

// Null until the view has loaded.
std::shared_ptr<ui::BarButtonItem> YoutubeShareViewController::publishButton() const { return publishItem_; }

void YoutubeShareViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    auto form = selfForm();
    std::weak_ptr<YoutubeShareViewController> weak = form;
    view()->setBackgroundColor(ui::Color::rgb(239, 239, 244));
    auto cancel = ui::BarButtonItem::systemItem(ui::BarButtonSystemItem::Cancel);
    cancel->setAction([weak](ui::BarButtonItem&) {
        if (auto me = weak.lock()) me->cancelAction();
    });
    publishItem_ = ui::BarButtonItem::titled(ui::localizedString("publish"), ui::BarButtonItemStyle::Done);
    publishItem_->setAction([weak](ui::BarButtonItem&) {
        if (auto me = weak.lock()) me->publishAction();
    });
    // Must come before doSignin() below, which enables the button at once when a stored sign-in is
    // usable.
    publishItem_->setEnabled(false);
    navigationItem()->setLeftBarButtonItem(cancel);
    navigationItem()->setRightBarButtonItem(publishItem_);
    setTitle("YouTube");

    // Runs before the table exists. signedIn() therefore tests tableView_, and the account row
    // picks up userEmail_ when its cell is first made.
    doSignin();
    labelList_.clear();
    termList_.clear();
    tableView_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped);
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(form));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(form));
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    view()->addSubview(tableView_);
    buildHeader();
    // Comes after the table was added, so that the picker slides in over it.
    buildPicker();
    // Has to exist before the fetch below, which starts it. It becomes visible as the accessory of
    // the category cell.
    spinner_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
    spinner_->setFrame({0, 0, 32, 32});
    spinner_->setAlpha(0);
    bShowCategory_ = false;
    fetchStandardCategories();
    // The cell code places these inputs without a null test, so they must be there before the
    // table asks for its first cells.
    buildInputs();
    // Row 0 of the privacy section, public, is the preset.
    accessControl_ = 0;
    category_.clear();
    category_key_.clear();
    bDismiss_ = false;
}

void YoutubeShareViewController::viewDidLayoutSubviews() {
    ui::ViewController::viewDidLayoutSubviews();
    if (tableView_) tableView_->setFrame(view()->bounds());
    // A hidden picker is parked again just under the bottom edge when the size changes: in a view
    // 480 high its top goes to 480. A raised one is left where it is.
    if (pickerWrapperView_ && !bShowCategory_) {
        auto f = pickerWrapperView_->frame();
        pickerWrapperView_->setFrame({0, view()->bounds().height(), view()->bounds().width(), f.height()});
    }
}

void YoutubeShareViewController::buildHeader() {
    const auto& asset = ZYRYoutubeAPIClient::sharedClient()->uploadAsset();
    // Without a film on the client the header shows a size of 0.
    auto header = ZYRShareFormParts::makeHeader(
        view()->bounds().width(), "youtube_header.png",
        ui::localizedString("share_file_size") + fileSizeText(asset ? asset->size : 0));
    headerLabel_ = header.label;
    tableView_->setTableHeaderView(header.view);
}

// Done only hides the picker. The choice has already been taken over by didSelectRow, so there is
// nothing to confirm here.
std::shared_ptr<ui::Toolbar> YoutubeShareViewController::createActionBarPicker() {
    std::weak_ptr<YoutubeShareViewController> weak = selfForm();
    auto bar = std::make_shared<ui::Toolbar>(ui::Rect{0, 0, view()->bounds().width(), kPickerToolbarHeight});
    bar->setBarStyle(ui::BarStyle::Default);
    bar->setTranslucent(true);
    bar->setAutoresizingMask(ui::FlexibleWidth);
    auto done = ui::BarButtonItem::titled(ui::localizedString("done"), ui::BarButtonItemStyle::Done);
    done->setAction([weak](ui::BarButtonItem&) {
        if (auto me = weak.lock()) me->hideCategoryPicker();
    });
    // The flexible space pushes Done to the right end.
    bar->setItems({ui::BarButtonItem::flexibleSpace(), done});
    return bar;
}

// The handler gets the pressed segment for moving between inputs; closing the keyboard is the same
// for the three bars and is bound here.
std::shared_ptr<ui::Toolbar> YoutubeShareViewController::createActionBar(bool previousEnabled, bool nextEnabled,
                                                                         std::function<void(int)> handler) {
    std::weak_ptr<YoutubeShareViewController> weak = selfForm();
    return ZYRShareFormParts::createActionBar(previousEnabled, nextEnabled, std::move(handler), [weak] {
        if (auto me = weak.lock()) me->hideKeyboard();
    });
}

void YoutubeShareViewController::buildPicker() {
    auto form = selfForm();
    const double width = view()->bounds().width();
    pickerToolbar_ = createActionBarPicker();
    pickerView_ = std::make_shared<ui::PickerView>();
    // Falls back to 162 when the new picker reports no height of its own; the wrapper's height and
    // both slides depend on this value.
    const double pickerHeight = pickerView_->frame().height() > 0 ? pickerView_->frame().height() : 162;
    pickerView_->setFrame({0, kPickerToolbarHeight, width, pickerHeight});
    pickerView_->setAutoresizingMask(ui::FlexibleWidth);
    pickerView_->setDataSource(std::static_pointer_cast<ui::PickerViewDataSource>(form));
    pickerView_->setDelegate(std::static_pointer_cast<ui::PickerViewDelegate>(form));
    // Starts just below the visible area, with the toolbar on top and the wheel beneath it.
    pickerWrapperView_ = std::make_shared<ui::View>(
        ui::Rect{0, view()->bounds().height(), width, pickerHeight + kPickerToolbarHeight});
    pickerWrapperView_->setBackgroundColor(ui::Color::white());
    pickerWrapperView_->addSubview(pickerToolbar_);
    pickerWrapperView_->addSubview(pickerView_);
    view()->addSubview(pickerWrapperView_);
}

void YoutubeShareViewController::buildInputs() {
    std::weak_ptr<YoutubeShareViewController> weak = selfForm();
    titleField_ = std::make_shared<AdvanceTextField>();
    titleField_->setPlaceholder(ui::localizedString("title"));
    titleField_->setAccessibilityIdentifier("youtubeTitle");
    // Each bar moves the focus on from its own input.
    const auto barFor = [this, weak](int input, bool previous, bool next) {
        bars_[input] = createActionBar(previous, next, [weak, input](int segment) {
            if (auto me = weak.lock()) me->moveFocus(input, segment);
        });
        return bars_[input];
    };
    // The title is first, so its bar offers no way back; the description has both directions and
    // the tags, being last, none forward.
    titleField_->setInputAccessoryView(barFor(ZYRShareFormParts::kTitle, false, true));
    titleField_->onReturnKeyPressed([weak] {
        // descView_ is made further down, which is fine because it is read when Return is pressed,
        // not now.
        if (auto me = weak.lock()) me->descView_->becomeFirstResponder();
    });
    descView_ = std::make_shared<ui::TextView>();
    descView_->setBackgroundColor(ui::Color::clear());
    descView_->setFont(ui::Font::systemFont(16));
    descView_->setTextColor(ui::Color::black());
    descView_->setAccessibilityIdentifier("youtubeDescription");
    // Held in a member of the form, which keeps the delegate alive as long as the text view may
    // call it.
    descDelegate_ = std::make_shared<DescriptionDelegate>(weak);
    descView_->setDelegate(descDelegate_);
    descView_->setInputAccessoryView(barFor(ZYRShareFormParts::kDescription, true, true));
    descPlaceHolder_ = std::make_shared<ui::Label>(ui::Rect{10, 0, 200, 40});
    descPlaceHolder_->setFont(ui::Font::systemFont(16));
    descPlaceHolder_->setTextColor(ui::Color::gray(2.0 / 3));
    descPlaceHolder_->setBackgroundColor(ui::Color::clear());
    descPlaceHolder_->setText(ui::localizedString("description"));
    // As a subview of the text view, the placeholder moves along when the description is put into
    // a new cell.
    descView_->addSubview(descPlaceHolder_);
    tagField_ = std::make_shared<AdvanceTextField>();
    tagField_->setPlaceholder(ui::localizedString("tags"));
    tagField_->setAccessibilityIdentifier("youtubeTags");
    tagField_->setInputAccessoryView(barFor(ZYRShareFormParts::kTags, true, false));
    tagField_->onReturnKeyPressed([weak] {
        if (auto me = weak.lock()) me->tagField_->resignFirstResponder();
    });
}

// ---------------------------------------------------------------- sign-in

void YoutubeShareViewController::doSignin() {
    // Tries the sign-in stored in the keychain first; the pilot is asked only if that one cannot
    // authorize.
    auth_ = ZYRYoutubeAuthentication::authForKeychainItemName(kZYRYoutubeKeychainItemName,
                                                              setting(kZYRYouTubeClientIDKey),
                                                              setting(kZYRYouTubeClientSecretKey));
    if (auth_->canAuthorize()) {
        signedIn(auth_);
        if (publishItem_) publishItem_->setEnabled(true);
        return;
    }
    // Cancel is button 0 and the login button is 1, the index that the alert handler tests before
    // opening the sign-in page.
    showAlert(ui::localizedString("please_login"), "", ui::localizedString("Cancel"),
              {ui::localizedString("login_button_login")}, kAlertSignIn);
}

// Common end of both ways in, the stored sign-in and the sign-in page. It connects the shared
// service to the client and shows the account.
void YoutubeShareViewController::signedIn(const std::shared_ptr<ZYRYoutubeAuthentication>& auth) {
    auth_ = auth;
    auto service = youTubeService();
    // An expired token is replaced by an empty one, so the service does not go on using a token
    // known to be refused.
    service->setAuthorizationToken(auth->isExpired() ? std::string() : auth->accessToken());
    ZYRYoutubeAPIClient::sharedClient()->setYoutubeService(service);
    userEmail_ = auth->userEmail();
    if (tableView_) tableView_->reloadSections({kSectionAccount});
    observeKeyboard();
    // An expired token is refreshed now; publishing waits for it if need be.
    if (auth->isExpired()) {
        // Captures the sign-in but not the form: the new token belongs to the shared service and
        // is of use even if the form has closed meanwhile.
        auth->authorize([auth](const fnd::OptionalError& error) {
            if (error) return;  // publishing asks again
            youTubeService()->setAuthorizationToken(auth->accessToken());
        });
    }
}

void YoutubeShareViewController::touchControllerFinishedWithAuth(std::shared_ptr<ZYRYoutubeAuthentication> auth,
                                                                 const fnd::OptionalError& error) {
    // The sign-in page can answer after the form was closed; an alert would then have nothing to
    // return to.
    if (bDismiss_) return;
    if (error || !auth) {
        // Has a single button, and pressing it closes the form.
        showAlert(ui::localizedString("auth_fail"), "", ui::localizedString("OK"), {}, kAlertAuthFailed);
        return;
    }
    signedIn(auth);
    if (publishItem_) publishItem_->setEnabled(true);
}

void YoutubeShareViewController::observeKeyboard() {
    // signedIn() can run more than once for a form, and a second pair of observers would do the
    // work twice.
    if (observingKeyboard_) return;
    observingKeyboard_ = true;
    std::weak_ptr<YoutubeShareViewController> weak = selfForm();
    auto& center = fnd::NotificationCenter::defaultCenter();
    keyboardObservers_.push_back(center.addObserver(ui::kKeyboardDidShowNotification, [weak](const fnd::Notification& n) {
        auto me = weak.lock();
        if (!me || !me->tableView_) return;
        const fnd::Value& begin = n.userInfo[ui::kKeyboardFrameBeginUserInfoKey];
        // The frame arrives as four numbers, x, y, width and height, so {0, 480, 320, 216} gives
        // 216. A missing or malformed frame counts as 0.
        const double height = begin.isArray() && begin.array().size() == 4 ? begin.array()[3].toDouble() : 0;
        auto insets = me->tableView_->contentInset();
        // The space at the bottom lets the last rows scroll clear of the keyboard.
        insets.bottom = height;
        me->tableView_->setContentInset(insets);
    }));
    keyboardObservers_.push_back(center.addObserver(ui::kKeyboardWillHideNotification, [weak](const fnd::Notification&) {
        auto me = weak.lock();
        // While the category picker is up, the inset belongs to it and must not be cleared by a
        // keyboard going away.
        if (!me || !me->tableView_ || me->bShowCategory_) return;
        me->tableView_->setContentInset({});
    }));
}

// ---------------------------------------------------------------- alerts and closing

void YoutubeShareViewController::showAlert(const std::string& title, const std::string& message,
                                           const std::string& cancel, std::vector<std::string> others, int tag) {
    auto alert = std::make_shared<ui::AlertView>(title, message,
                                                 std::static_pointer_cast<ui::AlertViewDelegate>(selfForm()), cancel,
                                                 std::move(others));
    // The tag is the only link between the alert and its answer: the handler chooses its branch by
    // it.
    alert->setTag(tag);
    alert->show();
}

void YoutubeShareViewController::alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) {
    switch (alertView.tag()) {
    case kAlertSignIn: {
        // Index 1 is the login button; without a sign-in there is nothing to do here, so another
        // answer closes the form.
        if (buttonIndex != 1) {
            closeForm();
            return;
        }
        auto* nav = navigationController();
        if (!nav) return;
        std::weak_ptr<YoutubeShareViewController> weak = selfForm();
        // Pushed onto the form's own navigation controller, so the form stays underneath and
        // receives the result.
        auto page = std::make_shared<ZYRYoutubeSignInViewController>(
            ZYRYoutubeAuthentication::dataScope(), setting(kZYRYouTubeClientIDKey), setting(kZYRYouTubeClientSecretKey),
            kZYRYoutubeKeychainItemName,
            [weak](ZYRYoutubeSignInViewController&, std::shared_ptr<ZYRYoutubeAuthentication> auth,
                   const fnd::OptionalError& error) {
                if (auto me = weak.lock()) me->touchControllerFinishedWithAuth(std::move(auth), error);
            });
        nav->pushViewController(page, true);
        return;
    }
    // These alerts have one button, so the index does not matter.
    case kAlertAuthFailed:
    case kAlertNotAvailable: closeForm(); return;
    case kAlertSignOut:
        if (buttonIndex != 1) return;
        // Signing out clears three places: the token, the keychain entry and the shared service.
        // The service outlives the form and would otherwise keep the old token for the next share.
        if (auth_) auth_->revokeToken();
        ZYRYoutubeAuthentication::removeAuthFromKeychainForName(kZYRYoutubeKeychainItemName);
        youTubeService()->setAuthorizationToken("");
        closeForm();
        return;
    default: return;
    }
}

// Leaves without a word to the progress delegate, unlike cancelAction(), which reports -1. The
// flag is set first so that an answer arriving during the closing is ignored.
void YoutubeShareViewController::closeForm() {
    bDismiss_ = true;
    if (categoriesTask_) categoriesTask_->cancel();
    dismissPresenting();
    ZYRYoutubeAPIClient::sharedClient()->resetUploadData();
}

void YoutubeShareViewController::dismissPresenting() {
    // The form is the root of the presented navigation controller.
    if (auto* nav = navigationController()) nav->dismiss(true);
    else dismiss(true);
}

void YoutubeShareViewController::cancelUpload() { ZYRYoutubeAPIClient::sharedClient()->cancelUpload(); }

void YoutubeShareViewController::cancelAction() {
    bDismiss_ = true;
    if (categoriesTask_) categoriesTask_->cancel();
    dismissPresenting();
    auto client = ZYRYoutubeAPIClient::sharedClient();
    // Told before the reset, because the delegate looks up the overlay through the client. The
    // value -1 makes YoutubeActivity free the client and mark the film's overlay.
    if (auto delegate = client->delegate()) delegate->updateProgressValue(-1.0f);
    client->resetUploadData();
}

void YoutubeShareViewController::publishAction() {
    // The title is the one field the form insists on; description and tags may stay empty.
    if (titleField_->text().empty()) {
        auto alert = std::make_shared<ui::AlertView>(ui::localizedString("more_info_required"),
                                                     ui::localizedString("title_is_required"),
                                                     std::weak_ptr<ui::AlertViewDelegate>(), ui::localizedString("ok"));
        alert->show();
        return;
    }
    hideKeyboard();
    auto client = ZYRYoutubeAPIClient::sharedClient();
    // Everything is copied to the client before the form goes, because the upload may start after
    // it is gone.
    client->setTitleStr(titleField_->text());
    client->setCategoryStr(category_key_);
    client->setDescStr(descView_->text());
    client->setKeywordsStr(tagField_->text());
    client->setAccessControl(accessControl_);
    bDismiss_ = true;
    if (categoriesTask_) categoriesTask_->cancel();
    dismissPresenting();
    // A local copy for the callback below, which must work without the form.
    auto auth = auth_;
    if (!auth || !auth->isExpired()) {
        client->publishVideo();
        return;
    }
    // The stored token ran out: refreshed first; a refused refresh is a failed upload.
    auth->authorize([auth, client](const fnd::OptionalError& error) {
        if (error) {
            fnd::consoleLog("youtube: the sign-in could not be refreshed; nothing is uploaded");
            // The same value as for a failed upload, so the overlay does not stay waiting for an
            // upload that will not start.
            if (auto delegate = client->delegate()) delegate->updateProgressValue(-1.0f);
            return;
        }
        // Set before publishing, as the service was left with an empty token when the expired
        // sign-in was found.
        youTubeService()->setAuthorizationToken(auth->accessToken());
        client->publishVideo();
    });
}

void YoutubeShareViewController::hideKeyboard() {
    if (titleField_) titleField_->resignFirstResponder();
    if (descView_) descView_->resignFirstResponder();
    if (tagField_) tagField_->resignFirstResponder();
}

// ---------------------------------------------------------------- categories

void YoutubeShareViewController::fetchStandardCategories() {
    spinner_->setAlpha(1);
    spinner_->startAnimating();
    net::Request r;
    r.url = ZYRYoutubeService::categorySchemeURL();
    r.secureOnly = true;
    r.followRedirects = false;
    // One byte over the reader's limit is enough to refuse it.
    r.maxBodyBytes = fnd::xml::kMaxDocumentBytes + 1;
    r.timeout = kCategoriesTimeout;
    std::weak_ptr<YoutubeShareViewController> weak = selfForm();
    categoriesTask_ = net::send(std::move(r), [weak](const net::Response& response, const std::optional<fnd::Error>& error) {
        auto me = weak.lock();
        if (!me) return;
        // The request is over; dropping it here leaves nothing for a later close or the destructor
        // to cancel.
        me->categoriesTask_.reset();
        // Cancelling happens when the form is closing, so the "not available" alert would be wrong
        // here.
        if (error && error->code == net::kErrorCancelled) return;
        me->categoryFetcherFinishedWithData(response.body, error);
    });
}

// Fills the two category lists from the downloaded document and preselects the first entry. A
// failed download and an unreadable document end the same way, in an alert that closes the form.
void YoutubeShareViewController::categoryFetcherFinishedWithData(const fnd::Data& data, const fnd::OptionalError& error) {
    if (bDismiss_) return;
    spinner_->stopAnimating();
    spinner_->setAlpha(0);
    // Taken out of the category cell; the rebuilt cell omits it once the list has entries.
    spinner_->removeFromSuperview();
    fnd::Error why;
    std::optional<fnd::xml::Document> doc;
    // Parsed only if the download succeeded; otherwise the log line uses the download's own
    // message.
    if (!error) doc = fnd::xml::Document::parse(data.toString(), &why);
    if (error || !doc) {
        fnd::consoleLog("youtube: the categories are not available: %@", error ? error->message : why.message);
        showAlert(ui::localizedString("youtube_not_available"), "", ui::localizedString("OK"), {}, kAlertNotAvailable);
        return;
    }
    const auto nodes = doc->select(kAssignableCategories, kCategoryNamespaces, &why);
    if (!nodes) return;
    for (const auto& node : *nodes) {
        const auto term = node.attribute("term");
        // The term is what gets sent to the site, so a category without one cannot be used.
        if (!term || term->empty()) continue;
        // labelList_ and termList_ run in parallel: entry i of one belongs to entry i of the
        // other, so they must grow together. A category without a label shows its term.
        labelList_.push_back(node.attribute("label").value_or(*term));
        termList_.push_back(*term);
    }
    if (labelList_.empty()) return;
    // Preselected so that a category is sent even if the pilot never opens the picker.
    category_ = labelList_.front();
    category_key_ = termList_.front();
    if (publishItem_) publishItem_->setEnabled(true);
    pickerView_->reloadAllComponents();
    // Rebuilds the row with the chosen name in place of the spinner.
    tableView_->reloadSections({kSectionCategory});
}

void YoutubeShareViewController::showCategoryPicker() {
    // With no categories there is nothing to choose, and lifting a picker that is already up would
    // push it further up the screen.
    if (labelList_.empty() || bShowCategory_) return;
    pickerView_->reloadAllComponents();
    auto wrapper = pickerWrapperView_;
    // hideCategoryPicker() computes the same distance to undo this move; change both together, or
    // the picker will not return to where it was parked.
    const double lift = wrapper->frame().height() + kPickerToolbarHeight;
    // The block owns the wrapper itself and does not depend on the form while the animation runs.
    ui::View::animate(kPickerRaiseSeconds, [wrapper, lift] {
        auto f = wrapper->frame();
        f.origin.y -= lift;
        wrapper->setFrame(f);
    });
    bShowCategory_ = true;
    auto insets = tableView_->contentInset();
    // Makes room below the table so that the category row can be scrolled to the middle, clear of
    // the wheel.
    insets.bottom = pickerView_->frame().height();
    tableView_->setContentInset(insets);
    tableView_->scrollToRowAtIndexPath({kSectionCategory, 0}, ui::TableViewScrollPosition::Middle, true);
}

void YoutubeShareViewController::hideCategoryPicker() {
    // Done can be pressed again during the slide; a second lowering would move the wrapper too far
    // down.
    if (!bShowCategory_) return;
    auto wrapper = pickerWrapperView_;
    const double lift = wrapper->frame().height() + kPickerToolbarHeight;
    ui::View::animate(kPickerRaiseSeconds, [wrapper, lift] {
        auto f = wrapper->frame();
        f.origin.y += lift;
        wrapper->setFrame(f);
    });
    tableView_->setContentInset({});
    bShowCategory_ = false;
}

std::string YoutubeShareViewController::titleForRow(ui::PickerView&, int row, int) {
    // A row outside the list, as when no categories have arrived, gets an empty title instead of a
    // read past the end.
    return row >= 0 && static_cast<std::size_t>(row) < labelList_.size() ? labelList_[row] : std::string();
}

void YoutubeShareViewController::didSelectRow(ui::PickerView&, int row, int) {
    // The same bound covers both lists, which have equal length.
    if (row < 0 || static_cast<std::size_t>(row) >= labelList_.size()) return;
    category_ = labelList_[row];
    // The name goes to the row, the term to the client; taking both by one index keeps them from
    // drifting apart.
    category_key_ = termList_[row];
    tableView_->reloadSections({kSectionCategory});
}

// ---------------------------------------------------------------- the table

int YoutubeShareViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    // Indexed by section, so the counts must agree with the cell code: 2 for title and
    // description, 3 for the entries of kPrivacyRows. A section outside the table has no rows.
    static constexpr int kRows[] = {2, 1, 1, 3, 1};
    return section >= 0 && section < 5 ? kRows[section] : 0;
}

double YoutubeShareViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    // Holds the description's text view of 125 with a margin of 5 above and below.
    if (ip.section == kSectionProperties && ip.row == 1) return 135;
    if (ip.section == kSectionPrivacy) return 50;
    return 44;
}

// Makes a new cell on each call instead of reusing old ones. The inputs are moved rather than made
// again, so typed text survives a reload.
std::shared_ptr<ui::TableViewCell> YoutubeShareViewController::tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                                             const ui::IndexPath& ip) {
    const double width = view()->bounds().width();
    // An input moves into its new cell, sized for the form's width (the
    // cell's content view takes that width only later).
    auto place = [](const std::shared_ptr<ui::TableViewCell>& cell, const std::shared_ptr<ui::View>& input,
                    const ui::Rect& frame) {
        input->removeFromSuperview();
        // Without automatic resizing the frame given here stays as it is when the content view
        // takes its final width.
        input->setAutoresizingMask(0);
        input->setFrame(frame);
        cell->contentView()->addSubview(input);
    };
    switch (ip.section) {
    case kSectionProperties: {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        // In a form 320 wide the title is 280 wide from x 15, and the description 300 wide from x
        // 10.
        if (ip.row == 0) place(cell, titleField_, {15, 0, width - 40, 44});
        else place(cell, descView_, {10, 5, width - 20, 125});
        return cell;
    }
    case kSectionTags: {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        place(cell, tagField_, {15, 0, width - 40, 44});
        return cell;
    }
    case kSectionCategory: {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1);
        cell->textLabel()->setFont(ui::Font::systemFont(17));
        cell->textLabel()->setText(ui::localizedString("category"));
        cell->detailTextLabel()->setFont(ui::Font::systemFont(17));
        cell->detailTextLabel()->setText(category_);
        // An empty list means the categories are still on their way, so the spinner stands in for
        // the value.
        if (labelList_.empty()) cell->setAccessoryView(spinner_);
        return cell;
    }
    case kSectionPrivacy: {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle);
        // Clamped so that an unexpected row cannot read outside the three entries.
        const auto& row = kPrivacyRows[std::clamp(ip.row, 0, 2)];
        cell->textLabel()->setFont(ui::Font::systemFont(17));
        cell->textLabel()->setText(ui::localizedString(row.title));
        cell->detailTextLabel()->setFont(ui::Font::systemFont(13));
        cell->detailTextLabel()->setText(ui::localizedString(row.detail));
        // The mark is derived from accessControl_ when the cell is made, so a new choice shows
        // only after the section is reloaded.
        cell->setAccessoryType(ip.row == accessControl_ ? ui::TableViewCellAccessoryType::Checkmark
                                                        : ui::TableViewCellAccessoryType::None);
        return cell;
    }
    default: {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1);
        cell->textLabel()->setFont(ui::Font::systemFont(17));
        cell->textLabel()->setText(ui::localizedString("account"));
        cell->detailTextLabel()->setFont(ui::Font::systemFont(17));
        // Empty until signedIn() has run, which reloads this section.
        cell->detailTextLabel()->setText(userEmail_);
        return cell;
    }
    }
}

void YoutubeShareViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, false);
    // The keyboard goes first, because the picker comes up in the same place at the bottom.
    hideKeyboard();
    if (ip.section == kSectionCategory) {
        showCategoryPicker();
    } else if (ip.section == kSectionPrivacy) {
        accessControl_ = ip.row;
        // Reloads the whole section, since the mark has to leave the old row as well as appear on
        // the new one.
        tv.reloadSections({kSectionPrivacy});
    } else if (ip.section == kSectionAccount && !userEmail_.empty()) {
        showAlert(fnd::format("%@: %@", ui::localizedString("profile_logoutAccount"), userEmail_), "",
                  ui::localizedString("Cancel"), {ui::localizedString("OK")}, kAlertSignOut);
    }
}

void YoutubeShareViewController::tableViewDidHighlightRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    // Clears a selection left on another row as soon as a finger touches this one, so two rows do
    // not look chosen together.
    if (auto selected = tv.indexPathForSelectedRow(); selected && !(*selected == ip))
        tv.deselectRowAtIndexPath(*selected, false);
}

void YoutubeShareViewController::tableViewDidUnhighlightRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    // Lets the row fade back when the finger lifts, even if the touch did not end in a selection.
    tv.deselectRowAtIndexPath(ip, true);
}
