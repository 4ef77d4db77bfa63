/*
 * Runs a two-sided form, sign-in on one side and sign-up on the other, from the first tap to the
 * report to the delegate. A button or the return key leads to loginButtonMethod or
 * signUpButtonMethod, which checks the fields, marks the view busy and starts a request; its
 * completion goes to finishSignIn or finishSignUp. actionType_ names the side shown and changes
 * only when a flip ends. Completions hold the view weakly and carry a serial, so a reply that is
 * out of date is dropped. viewDidInit has to run first, as it records the resting position the
 * keyboard handlers use.
 */
#include "community/account/ZYRLoginView.h"

#include <algorithm>

#include "analytics/Analytics.h"
#include "community/account/ZYRLoginFormModel.h"
#include "dispatch/Dispatch.h"
#include "fnd/ThreadCheck.h"
#include "net/Http.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/Gestures.h"
#include "ui/Image.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/ScrollView.h"
#include "ui/Strings.h"
#include "ZYRWidget/AdvanceTextField.h"
#include "ZYRWidget/ZYRPopAnimation.h"

namespace {

constexpr double kFadeSeconds = 0.3;
constexpr double kBoxBorderWidth = 1;
constexpr double kBoxBorderWhite = 0.92;
constexpr double kBoxCornerRadius = 5;
constexpr double kPlaceholderWhite = 36.0 / 255;
constexpr double kPlaceholderAlpha = 0.5;
// A duration outside [0, 1] s in a keyboard notification is taken as this.
constexpr double kKeyboardFallbackSeconds = 0.25;
constexpr double kKeyboardLongestSeconds = 1;
// The blue button images stretch between caps of this size (points).
constexpr double kButtonImageCap = 10;
constexpr const char* kButtonImage = "blueBtn_bgImage.png";
constexpr const char* kButtonPressedImage = "blueBtn_pressed_bgImage.png";

// One set of calls for all views, made on first use. An empty member means that the account
// manager is asked instead.
ZYRLoginView::Account& accountCalls() {
    static ZYRLoginView::Account calls;
    return calls;
}

std::shared_ptr<net::Task> signInCall(const std::string& email, const std::string& password, ZYRLoginBlock block) {
    if (const auto& login = accountCalls().login) return login(email, password, std::move(block));
    return ZYRAccountManager::sharedManager()->vistraneLoginWithEmail(email, password, std::move(block));
}

std::shared_ptr<net::Task> signUpCall(const std::string& email, const std::string& password, ZYRRegisterBlock block) {
    if (const auto& signUp = accountCalls().signUp) return signUp(email, password, std::move(block));
    return ZYRAccountManager::sharedManager()->vistraneRegisterWithEmail(email, password, std::move(block));
}

// An outlet that is not there reads as empty text, so the form checks treat it as a field not
// filled in.
std::string textOf(const std::weak_ptr<AdvanceTextField>& field) {
    auto f = field.lock();
    return f ? f->text() : std::string();
}

// Compares identity, not content: two fields holding the same text are still told apart.
bool isField(const ui::TextField& field, const std::weak_ptr<AdvanceTextField>& outlet) {
    auto f = outlet.lock();
    return f && f.get() == &field;
}

// A layout without this label is passed over, so the callers need not know which layout was
// loaded.
void setLabelText(const std::weak_ptr<ui::Label>& label, const char* key) {
    if (auto l = label.lock()) l->setText(ui::localizedString(key));
}

void setButtonTitle(const std::weak_ptr<ui::Button>& button, const char* key) {
    if (auto b = button.lock()) b->setTitle(ui::localizedString(key));
}

}  // namespace

// Gives back the calls that were set before, so that a caller can put them back by passing the
// result in again.
ZYRLoginView::Account ZYRLoginView::setAccount(Account account) {
    Account before = std::move(accountCalls());
    accountCalls() = std::move(account);
    return before;
}

std::string ZYRLoginView::stringByStrippingHTML(const std::string& text) {
    return ZYRLoginFormModel::stringByStrippingHTML(text);
}

ZYRLoginView::ZYRLoginView() = default;

// Requests, keyboard observers and the alert can all outlast the view, so each is ended here. The
// observers matter most, as their handlers capture a bare `this`; the request completions hold
// only a weak pointer and find no view.
ZYRLoginView::~ZYRLoginView() {
    if (loginTask_) loginTask_->cancel();
    if (registTask_) registTask_->cancel();
    deregisterFromKeyboardNotifications();
    if (alertIsVisible()) alertView_->dismiss(true);
}

// The base class gives a weak pointer to its own type, hence the cast. The result is empty while
// no shared_ptr owns the view, and so also during its destruction; callers have to lock it and
// test it.
std::weak_ptr<ZYRLoginView> ZYRLoginView::weakSelf() {
    auto me = weak_from_this().lock();
    if (!me) return {};
    return std::static_pointer_cast<ZYRLoginView>(me);
}

// The strings are the names by which a layout finds these members and actions, so a renamed member
// must keep its string. The handlers capture `this` and drop the sender and the event.
void ZYRLoginView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("allContentView", allContentView_);
    r.outlet("titleLabelsView", titleLabelsView_);
    r.outlet("flipGroup", flipGroup_);
    r.outlet("loginScrollView", loginScrollView_);
    r.outlet("signUpScrollView", signUpScrollView_);
    r.outlet("loginGroupBGView", loginGroupBGView_);
    r.outlet("signupGroupBGView", signupGroupBGView_);
    r.outlet("firstTitleLabel", firstTitleLabel_);
    r.outlet("secondTitleLabel", secondTitleLabel_);
    r.outlet("storeLabel", storeLabel_);
    r.outlet("assistantLabel", assistantLabel_);
    r.outlet("usercenterLabel", usercenterLabel_);
    r.outlet("communityLabel", communityLabel_);
    r.outlet("vistraneLabel", vistraneLabel_);
    r.outlet("emailTextField", emailTextField_);
    r.outlet("passwordTextField", passwordTextField_);
    r.outlet("loginButton", loginButton_);
    r.outlet("loginActivityIndicator", loginActivityIndicator_);
    r.outlet("forgotpasswordButton", forgotpasswordButton_);
    r.outlet("signUpEmailTextField", signUpEmailTextField_);
    r.outlet("signUpPasswordTextField", signUpPasswordTextField_);
    r.outlet("confirmPasswordTextField", confirmPasswordTextField_);
    r.outlet("scrollViewSignUpButton", scrollViewSignUpButton_);
    r.outlet("signUpActivityIndicator", signUpActivityIndicator_);
    r.outlet("signUpButton", signUpButton_);
    r.outlet("cancelButton", cancelButton_);
    r.outlet("ip5_signinButton", ip5_signinButton_);
    r.outlet("ip5_signupButton", ip5_signupButton_);
    r.outlet("ip5_bottomCenterView", ip5_bottomCenterView_);
    r.outlet("ip5_detailScrollerView", ip5_detailScrollerView_);
    r.outlet("ip5_detailView", ip5_detailView_);
    r.action("loginButtonAction:", [this](ui::Control&, const ui::Event*) { loginButtonAction(); });
    r.action("scrollViewSignUpButtonAction:", [this](ui::Control&, const ui::Event*) { scrollViewSignUpButtonAction(); });
    r.action("signUpButtonAction:", [this](ui::Control&, const ui::Event*) { signUpButtonAction(); });
    r.action("forgotPasswordButtonAction:", [this](ui::Control&, const ui::Event*) { forgotPasswordButtonAction(); });
    r.action("cancelButtonAction:", [this](ui::Control&, const ui::Event*) { cancelButtonAction(); });
    r.action("ip5_toLoginButtonAction:", [this](ui::Control&, const ui::Event*) { ip5_toLoginButtonAction(); });
    r.action("ip5_toSignupButtonAction:", [this](ui::Control&, const ui::Event*) { ip5_toSignupButtonAction(); });
}

void ZYRLoginView::viewDidInit() {
    ZYR_ASSERT_MAIN_THREAD();
    setAutoresizesSubviews(true);
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // From here on the autoresizing mask set above keeps the view in step with its parent; the
    // content is brought to the current bounds once.
    if (allContentView_) allContentView_->setFrame(bounds());

    for (const auto& indicator : {loginActivityIndicator_, signUpActivityIndicator_})
        if (auto i = indicator.lock()) {
            i->stopAnimating();
            i->setHidden(true);
        }
    // Set before customizeButtonUI runs, because that method chooses the title of signUpButton_ by
    // the side shown.
    actionType_ = ZYRLoginActionTypeSignIn;
    // The bottom edge of the sign-in box at rest, taken before a keyboard can move it. Both boxes
    // are later placed from this one number, so it must not be measured again while a box is
    // raised.
    if (auto box = loginGroupBGView_.lock()) dialogGroupLeftBttomOriginY_ = box->frame().maxY();

    customizeLabelUI();
    customizePlaceHolder();
    customizeButtonUI();
    registerForKeyboardNotifications();

    // The view owns the recogniser, so its action may use `this`.
    tapGesture_ = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { dimissKeyboardOrView(); });
    addGestureRecognizer(tapGesture_);

    for (const auto& box : {loginGroupBGView_, signupGroupBGView_})
        if (auto b = box.lock()) {
            b->layer()->setBorderWidth(kBoxBorderWidth);
            b->layer()->setBorderColor(ui::Color::gray(kBoxBorderWhite));
            b->layer()->setCornerRadius(kBoxCornerRadius);
        }

    // The fields ask this view; it outlives none of them (they are its subviews).
    if (auto me = weakSelf().lock()) {
        // Held weakly, so the fields do not keep their own parent alive. A view without a shared
        // owner never gets here and its fields stay without a delegate.
        std::weak_ptr<ui::TextFieldDelegate> delegate = std::static_pointer_cast<ui::TextFieldDelegate>(me);
        for (const auto& field : {emailTextField_, passwordTextField_, signUpEmailTextField_, signUpPasswordTextField_,
                                  confirmPasswordTextField_})
            if (auto f = field.lock()) f->setDelegate(delegate);
    }
}

void ZYRLoginView::customizeLabelUI() {
    setLabelText(firstTitleLabel_, "login_main_title");
    setLabelText(secondTitleLabel_, "login_sub_title");
    setLabelText(storeLabel_, "login_store_label");
    setLabelText(assistantLabel_, "login_assistant_label");
    setLabelText(communityLabel_, "login_community_label");
    setLabelText(usercenterLabel_, "login_usercenter_label");
}

void ZYRLoginView::customizePlaceHolder() {
    // The placeholder's own colour: the field centres a plain placeholder on
    // its line, where an attributed one would sit at the top.
    const auto place = [](const std::weak_ptr<AdvanceTextField>& field, const char* key, bool email) {
        auto f = field.lock();
        if (!f) return;
        f->setPlaceholder(ui::localizedString(key));
        f->setPlaceholderColor(ui::Color::gray(kPlaceholderWhite, kPlaceholderAlpha));
        // Capitals and corrections are turned off for all five fields, since an e-mail or a
        // password must be sent just as it was typed.
        f->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
        f->setAutocorrectionType(ui::TextAutocorrectionType::No);
        if (email) f->setKeyboardType(ui::KeyboardType::EmailAddress);
    };
    place(emailTextField_, "login_placeholder_email", true);
    place(signUpEmailTextField_, "login_placeholder_email", true);
    place(passwordTextField_, "login_placeholder_password", false);
    place(signUpPasswordTextField_, "login_placeholder_password", false);
    place(confirmPasswordTextField_, "login_placeholder_confirm", false);
}

void ZYRLoginView::customizeButtonUI() {
    const ui::EdgeInsets caps(kButtonImageCap, kButtonImageCap, kButtonImageCap, kButtonImageCap);
    auto normal = ui::Image::named(kButtonImage);
    auto pressed = ui::Image::named(kButtonPressedImage);
    // An image that cannot be found stays null and is passed on as null; the guard only keeps
    // resizable from being called on it.
    if (normal) normal = normal->resizable(caps);
    if (pressed) pressed = pressed->resizable(caps);
    for (const auto& button : {loginButton_, scrollViewSignUpButton_, ip5_signupButton_})
        if (auto b = button.lock()) {
            b->setBackgroundImage(normal, ui::ControlStateNormal);
            b->setBackgroundImage(pressed, ui::ControlStateHighlighted);
        }
    setButtonTitle(loginButton_, "login_button_login");
    setButtonTitle(ip5_signinButton_, "login_button_login");
    setButtonTitle(scrollViewSignUpButton_, "login_button_signup");
    setButtonTitle(ip5_signupButton_, "login_button_signup");
    setButtonTitle(cancelButton_, "login_button_cancel");
    setButtonTitle(forgotpasswordButton_, "login_forgot");
    // The title names the side the button leads to, not the one shown. flip() sets it again by the
    // same rule when a turn has ended.
    setButtonTitle(signUpButton_, actionType_ == ZYRLoginActionTypeSignIn ? "login_button_signup" : "login_button_login");
}

// ---- Keyboard

void ZYRLoginView::registerForKeyboardNotifications() {
    auto& centre = fnd::NotificationCenter::defaultCenter();
    // The tokens are members: a delivery after this view has gone is dropped.
    keyboardWillShow_ = centre.addObserver(
        ui::kKeyboardWillShowNotification, [this](const fnd::Notification& n) { keyboardWillShown(n); },
        fnd::Delivery::MainQueue);
    keyboardWillHide_ = centre.addObserver(
        ui::kKeyboardWillHideNotification, [this](const fnd::Notification& n) { keyboardWillBeHidden(n); },
        fnd::Delivery::MainQueue);
    keyboardDidHide_ = centre.addObserver(
        ui::kKeyboardDidHideNotification, [this](const fnd::Notification&) { keyboardDidBeHidden(); },
        fnd::Delivery::MainQueue);
}

// Dropping a token ends its observation, which has to happen before the view's memory goes, as the
// handlers use `this`.
void ZYRLoginView::deregisterFromKeyboardNotifications() {
    keyboardWillShow_.reset();
    keyboardWillHide_.reset();
    keyboardDidHide_.reset();
}

// The notification's frame is brought into this view's own coordinates, because keyboardWillShown
// uses its top edge directly as the height of the scroller.
ui::Rect ZYRLoginView::keyboardFrameForNotification(const fnd::Notification& note) const {
    return convertRectFrom(ui::Keyboard::frameFromUserInfo(note.userInfo), nullptr);
}

unsigned ZYRLoginView::keyboardAnimationCurveForNotification(const fnd::Notification& note) {
    // The curve travels in the options' curve bits (0-3, the keyboard's 7).
    return static_cast<unsigned>(ui::Keyboard::curveFromUserInfo(note.userInfo)) & 7u;
}

double ZYRLoginView::keyboardAnimationDurationForNotification(const fnd::Notification& note) {
    const double seconds = ui::Keyboard::durationFromUserInfo(note.userInfo);
    // Written as a negated range so that NaN, which fails both comparisons, also gets the
    // fallback. 0.3 is kept; -1 and 2 both become 0.25.
    if (!(seconds >= 0 && seconds <= kKeyboardLongestSeconds)) return kKeyboardFallbackSeconds;
    return seconds;
}

// Two layouts are served. Where ip5_detailScrollerView_ exists, it is cut to end at the keyboard's
// top edge and its content scrolls, so nothing else moves. Otherwise the titles fade out and both
// boxes slide up.
void ZYRLoginView::keyboardWillShown(const fnd::Notification& note) {
    const ui::Rect keyboard = keyboardFrameForNotification(note);
    if (auto scroller = ip5_detailScrollerView_.lock()) {
        auto flip = flipGroup_.lock();
        auto detail = ip5_detailView_.lock();
        // The content keeps the full size of the form while the frame shrinks. With a form 500
        // high and the keyboard's top at 300, the last 200 points are reached by scrolling.
        if (flip) scroller->setContentSize(flip->bounds().size);
        scroller->setFrame({0, 0, detail ? detail->bounds().width() : scroller->frame().width(), keyboard.minY()});
        return;
    }
    if (auto titles = titleLabelsView_.lock()) {
        std::weak_ptr<ui::View> weak = titles;
        animateAlphaTo(*titles, 0.0f, static_cast<float>(kFadeSeconds), [weak](bool finished) {
            // Only a fade that ran to its end hides the titles. If the keyboard goes away
            // meanwhile and the fade back in cuts this one short, hiding them now would undo
            // keyboardDidBeHidden.
            if (auto t = weak.lock(); t && finished) t->setHidden(true);
        });
    }
    // The boxes rise by the part of the keyboard that exceeds the allowance. A keyboard lower than
    // that gives 0, so a box is never pushed below its resting place.
    const double shift = std::max(0.0, keyboard.height() - kKeyboardAllowance);
    const double bottom = dialogGroupLeftBttomOriginY_;
    std::weak_ptr<ui::View> login = loginGroupBGView_, signup = signupGroupBGView_;
    // The curve is shifted into the option bits from 16 up, so a curve of 7 adds 7 << 16.
    // Beginning from the current state lets a move that interrupts another go on from where the
    // boxes are.
    ui::View::animate(keyboardAnimationDurationForNotification(note), 0,
                      ui::AnimationBeginFromCurrentState | (keyboardAnimationCurveForNotification(note) << 16),
                      [login, signup, bottom, shift] {
                          for (const auto& box : {login, signup})
                              if (auto b = box.lock()) {
                                  const ui::Rect f = b->frame();
                                  // Reckoned from the resting bottom and not from the present
                                  // frame, so a second notification does not add to the first.
                                  // With a bottom of 600, a height of 200 and a shift of 100 the
                                  // box lands at 300 however often this runs.
                                  b->setFrame({f.x(), bottom - f.height() - shift, f.width(), f.height()});
                              }
                      });
}

// Undoes keyboardWillShown for the layout in use: the scroller gets the detail view's full bounds
// back, or the boxes return to the recorded bottom, which is the same sum with a shift of 0.
void ZYRLoginView::keyboardWillBeHidden(const fnd::Notification& note) {
    if (auto scroller = ip5_detailScrollerView_.lock()) {
        if (auto detail = ip5_detailView_.lock()) scroller->setFrame(detail->bounds());
        return;
    }
    const double bottom = dialogGroupLeftBttomOriginY_;
    std::weak_ptr<ui::View> login = loginGroupBGView_, signup = signupGroupBGView_;
    ui::View::animate(keyboardAnimationDurationForNotification(note), 0,
                      ui::AnimationBeginFromCurrentState | (keyboardAnimationCurveForNotification(note) << 16),
                      [login, signup, bottom] {
                          for (const auto& box : {login, signup})
                              if (auto b = box.lock()) {
                                  const ui::Rect f = b->frame();
                                  b->setFrame({f.x(), bottom - f.height(), f.width(), f.height()});
                              }
                      });
}

void ZYRLoginView::keyboardDidBeHidden() {
    auto titles = titleLabelsView_.lock();
    if (!titles) return;
    // Unhidden before the fade, since a hidden view would not be drawn while its alpha rises.
    titles->setHidden(false);
    animateAlphaTo(*titles, 1.0f, static_cast<float>(kFadeSeconds));
}

// Asks all five fields, whichever was edited last, so it works even where currentTextField_ was
// never set.
void ZYRLoginView::hideKeyboard() {
    for (const auto& field : {emailTextField_, passwordTextField_, signUpEmailTextField_, signUpPasswordTextField_,
                              confirmPasswordTextField_})
        if (auto f = field.lock(); f && f->isFirstResponder()) f->resignFirstResponder();
}

void ZYRLoginView::dimissKeyboardOrView() {
    // currentTextField_ stays set after editing has ended, so it may name a field that no longer
    // has the keyboard; hence the second test.
    if (currentTextField_ && currentTextField_->isFirstResponder()) currentTextField_->resignFirstResponder();
}

// ---- Text fields

void ZYRLoginView::textFieldDidBeginEditing(ui::TextField& field) {
    // Keeps a shared hold on the field. The cast is needed because shared_from_this gives a base
    // type.
    currentTextField_ = std::dynamic_pointer_cast<ui::TextField>(field.shared_from_this());
}

void ZYRLoginView::textFieldDidEndEditing(ui::TextField& field) {
    if (field.isFirstResponder()) field.resignFirstResponder();
}

void ZYRLoginView::checkShouldShowAlertViewWithTextField(ui::TextField& field) {
    using F = ZYRLoginFormModel::Field;
    // A field that matches no outlet stays Other, for which returnKeyCheck has no alert.
    F kind = F::Other;
    if (isField(field, emailTextField_)) kind = F::SignInEmail;
    else if (isField(field, signUpEmailTextField_)) kind = F::SignUpEmail;
    else if (isField(field, passwordTextField_)) kind = F::SignInPassword;
    else if (isField(field, signUpPasswordTextField_)) kind = F::SignUpPassword;
    else if (isField(field, confirmPasswordTextField_)) kind = F::Confirmation;
    const auto check = ZYRLoginFormModel::returnKeyCheck(kind, field.text());
    if (check.alertKey.empty()) return;
    // Emptied before the alert appears, so the user comes back to a blank field. Of the checks,
    // only a badly formed e-mail asks for this; an empty password has nothing to remove.
    if (check.emptiesField) field.setText({});
    showAlertViewWithMessage(ui::localizedString(check.alertKey), 0);
}

bool ZYRLoginView::textFieldShouldReturn(ui::TextField& field) {
    // Holds the field for the whole call, as an alert, a change of focus or a request started
    // below may run code that lets go of it.
    auto keep = field.shared_from_this();
    checkShouldShowAlertViewWithTextField(field);
    // An alert means the check failed, or that one was already up. Either way the focus stays and
    // nothing is sent.
    if (alertIsVisible()) return false;
    const auto focus = [](const std::weak_ptr<AdvanceTextField>& next) {
        if (auto n = next.lock()) n->becomeFirstResponder();
    };
    // Return moves down the form: e-mail to password, and on the sign-up side on to the
    // confirmation. The last field of each side gives up the keyboard and sends the form, provided
    // that side's button is enabled.
    if (isField(field, emailTextField_)) {
        focus(passwordTextField_);
    } else if (isField(field, signUpEmailTextField_)) {
        focus(signUpPasswordTextField_);
    } else if (isField(field, signUpPasswordTextField_)) {
        focus(confirmPasswordTextField_);
    } else if (isField(field, passwordTextField_)) {
        field.resignFirstResponder();
        if (auto b = loginButton_.lock(); b && b->isEnabled()) loginButtonMethod();
    } else if (isField(field, confirmPasswordTextField_)) {
        field.resignFirstResponder();
        if (auto b = scrollViewSignUpButton_.lock(); b && b->isEnabled()) signUpButtonMethod();
    }
    return true;
}

// ---- Alerts

bool ZYRLoginView::alertIsVisible() const { return alertView_ && alertView_->isVisible(); }

void ZYRLoginView::showAlertViewWithMessage(const std::string& message, int tag) {
    // One alert at a time: an older one is taken down at once, without animation, before
    // alertView_ is replaced and its last hold here is lost.
    if (alertIsVisible()) alertView_->dismiss(false);
    std::weak_ptr<ui::AlertViewDelegate> delegate;
    if (auto me = weakSelf().lock()) delegate = std::static_pointer_cast<ui::AlertViewDelegate>(me);
    alertView_ = std::make_shared<ui::AlertView>(message, std::string(), delegate,
                                                 ui::localizedString("alertView_OKButtonTitle"));
    // The tag tells alertViewClickedButtonAtIndex what to do on closing: 1 follows a successful
    // sign-up, 0 is a plain message with no further step.
    alertView_->setTag(tag);
    alertView_->show();
}

void ZYRLoginView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int) {
    if (alert.tag() != 1) return;
    // The new account: its e-mail on the sign-in side, ready for the password.
    if (auto email = emailTextField_.lock()) email->setText(textOf(signUpEmailTextField_));
    if (actionType_ == ZYRLoginActionTypeSignUp) flip();
}

// ---- Sides

void ZYRLoginView::flip() {
    auto group = flipGroup_.lock();
    // One flip at a time: the side shown and actionType stay in step.
    if (!group || flipping_) return;
    flipping_ = true;
    // Taken before the transition starts, as the swap block needs the side that is leaving. If
    // sign-in is shown, its scroll view gets hidden and the sign-up one shown; if not, the other
    // way round.
    const bool signInShown = actionType_ == ZYRLoginActionTypeSignIn;
    std::weak_ptr<ui::View> login = loginScrollView_, signup = signUpScrollView_;
    auto me = weakSelf();
    ui::View::transition(
        group, kFlipSeconds, signInShown ? ui::AnimationTransitionFlipFromLeft : ui::AnimationTransitionFlipFromRight,
        [login, signup, signInShown] {
            if (auto l = login.lock()) l->setHidden(signInShown);
            if (auto s = signup.lock()) s->setHidden(!signInShown);
        },
        [me](bool) {
            auto self = me.lock();
            if (!self) return;
            // Only here does the state change. Until the turn has ended actionType_ still names
            // the old side and flipping_ turns further calls away, so a double tap turns the form
            // once. The weak pointer covers a view that goes away in mid-turn.
            self->flipping_ = false;
            self->actionType_ = self->actionType_ == ZYRLoginActionTypeSignIn ? ZYRLoginActionTypeSignUp
                                                                              : ZYRLoginActionTypeSignIn;
            setButtonTitle(self->signUpButton_, self->actionType_ == ZYRLoginActionTypeSignIn ? "login_button_signup"
                                                                                              : "login_button_login");
        });
}

// Empties the fields of both sides, the sign-in ones included, so nothing typed on one side is
// found after a switch made with signUpButton_.
void ZYRLoginView::clearSignUpScrollViewTextFields() {
    for (const auto& field : {emailTextField_, passwordTextField_, signUpEmailTextField_, signUpPasswordTextField_,
                              confirmPasswordTextField_})
        if (auto f = field.lock()) f->setText({});
}

void ZYRLoginView::signUpButtonAction() {
    clearSignUpScrollViewTextFields();
    flip();
}

void ZYRLoginView::ip5_toLoginButtonAction() {
    // Turns only when the other side is showing; with sign-in already in front the detail simply
    // fades in. ip5_toSignupButtonAction mirrors this.
    if (actionType_ == ZYRLoginActionTypeSignUp) flip();
    showIP5detail();
}

void ZYRLoginView::ip5_toSignupButtonAction() {
    if (actionType_ == ZYRLoginActionTypeSignIn) flip();
    showIP5detail();
}

void ZYRLoginView::showIP5detail() {
    for (const auto& view : {ip5_bottomCenterView_, ip5_detailView_})
        if (auto v = view.lock()) {
            // Alpha goes to 0 before the view is unhidden, or it would show at full strength for a
            // moment before the fade.
            v->setAlpha(0);
            v->setHidden(false);
            animateAlphaTo(*v, 1.0f, static_cast<float>(kFadeSeconds));
        }
}

// ---- Requests

void ZYRLoginView::setBusy(bool busy, const std::weak_ptr<ui::ActivityIndicatorView>& indicator) {
    if (auto i = indicator.lock()) {
        i->setHidden(!busy);
        if (busy) i->startAnimating();
        else i->stopAnimating();
    }
    // Input to both forms stops with the group while a request runs. signUpButton_ is switched
    // separately, so the side cannot be turned with it meanwhile; cancelButton_ is left alone, so
    // the user can still give up.
    if (auto group = flipGroup_.lock()) group->setUserInteractionEnabled(!busy);
    if (auto b = signUpButton_.lock()) b->setEnabled(!busy);
}

// The button's way in drops the keyboard first. The return key calls loginButtonMethod directly,
// as textFieldShouldReturn has already done that.
void ZYRLoginView::loginButtonAction() {
    hideKeyboard();
    loginButtonMethod();
}

void ZYRLoginView::loginButtonMethod() {
    ZYR_ASSERT_MAIN_THREAD();
    const std::string email = textOf(emailTextField_), password = textOf(passwordTextField_);
    // Checked before anything changes, so a form that is not filled in leaves the view idle and
    // any stored task untouched.
    if (const auto key = ZYRLoginFormModel::signInCheck(email, password); !key.empty()) {
        showAlertViewWithMessage(ui::localizedString(key), 0);
        return;
    }
    setBusy(true, loginActivityIndicator_);
    if (loginTask_) loginTask_->cancel();
    loginTask_.reset();
    // Numbers the requests. If a second one starts, loginSerial_ goes from 1 to 2, and a late
    // reply to the first still carries 1 and is ignored instead of ending the second one's busy
    // state.
    const unsigned serial = ++loginSerial_;
    auto me = weakSelf();
    // Shared with the completion, which may run before signInCall has returned. finishSignIn would
    // then already have cleared loginTask_, and storing the task afterwards would bring a finished
    // one back.
    auto finished = std::make_shared<bool>(false);
    auto task = signInCall(email, password,
                           [me, serial, finished](bool success, const std::optional<fnd::Error>& error,
                                                  std::shared_ptr<ZYRLoginModel> record) {
                               *finished = true;
                               auto self = me.lock();
                               if (!self || serial != self->loginSerial_) return;
                               self->finishSignIn(success, error, record);
                           });
    // A completion that already ran leaves no running request behind.
    if (!*finished && serial == loginSerial_) loginTask_ = std::move(task);
}

// The task is dropped and the view made usable again before the outcome is looked at, so success,
// failure and cancellation all leave the form ready.
void ZYRLoginView::finishSignIn(bool success, const std::optional<fnd::Error>& error,
                                const std::shared_ptr<ZYRLoginModel>& record) {
    loginTask_.reset();
    setBusy(false, loginActivityIndicator_);
    // A reply without a record passes an empty status, which is not the same as a status of 0.
    const auto outcome = ZYRLoginFormModel::signInOutcome(
        success, error, record ? std::optional<std::int64_t>(record->status) : std::nullopt);
    using Kind = ZYRLoginFormModel::Outcome::Kind;
    if (outcome.kind == Kind::Succeeded) {
        analytics::logEvent(kLoginSuccessEvent);
        loginSuccess();
        return;
    }
    // Cancelling is the user's or the view's own doing, so it gets neither an event nor an alert.
    if (outcome.kind == Kind::Cancelled) return;
    const std::string text = ui::localizedString(outcome.textKey);
    // The event carries the same localized text the user sees, so its value depends on the
    // language in use.
    analytics::logEvent(kLoginFailedEvent, {{"Login_Error", text}});
    showAlertViewWithMessage(text, 0);
}

void ZYRLoginView::scrollViewSignUpButtonAction() {
    hideKeyboard();
    signUpButtonMethod();
}

// Follows the same course as loginButtonMethod, with its own task, serial and indicator, so the
// two kinds of request do not disturb each other's numbering.
void ZYRLoginView::signUpButtonMethod() {
    ZYR_ASSERT_MAIN_THREAD();
    const std::string email = textOf(signUpEmailTextField_), password = textOf(signUpPasswordTextField_),
                      confirmation = textOf(confirmPasswordTextField_);
    if (const auto key = ZYRLoginFormModel::signUpCheck(email, password, confirmation); !key.empty()) {
        showAlertViewWithMessage(ui::localizedString(key), 0);
        return;
    }
    setBusy(true, signUpActivityIndicator_);
    if (registTask_) registTask_->cancel();
    registTask_.reset();
    const unsigned serial = ++registSerial_;
    auto me = weakSelf();
    auto finished = std::make_shared<bool>(false);
    auto task = signUpCall(email, password,
                           [me, serial, finished](bool success, const std::optional<fnd::Error>& error,
                                                  std::shared_ptr<ZYRRegisterModel> record) {
                               *finished = true;
                               auto self = me.lock();
                               if (!self || serial != self->registSerial_) return;
                               self->finishSignUp(success, error, record);
                           });
    // The serial is compared again because the call itself may have led to a newer request, whose
    // task must not be overwritten by this one.
    if (!*finished && serial == registSerial_) registTask_ = std::move(task);
}

void ZYRLoginView::finishSignUp(bool success, const std::optional<fnd::Error>& error,
                                const std::shared_ptr<ZYRRegisterModel>& record) {
    registTask_.reset();
    setBusy(false, signUpActivityIndicator_);
    const auto outcome = ZYRLoginFormModel::signUpOutcome(
        success, error, record ? std::optional<std::int64_t>(record->status) : std::nullopt);
    using Kind = ZYRLoginFormModel::Outcome::Kind;
    if (outcome.kind == Kind::Succeeded) {
        analytics::logEvent(kSignUpSuccessEvent);
        // A new account does not close the view or reach the delegate. Tag 1 makes the closing of
        // this alert carry the e-mail over and turn to the sign-in side, where the user signs in.
        showAlertViewWithMessage(ui::localizedString("register_alertSignupSuccess"), 1);
        return;
    }
    if (outcome.kind == Kind::Cancelled) return;
    const std::string text = ui::localizedString(outcome.textKey);
    analytics::logEvent(kSignUpFailedEvent, {{"Signup_Error", text}});
    showAlertViewWithMessage(text, 0);
}

// ---- Closing

void ZYRLoginView::forgotPasswordButtonAction() {
    // The delegate is held weakly; once it has gone the tap does nothing. No request is touched
    // and the view stays open.
    if (auto d = loginDelegate_.lock()) d->forgotPasswordAction();
}

void ZYRLoginView::cancelButtonAction() { loginCanceled(); }

// Ends a sign-up that may still be running as well, so nothing goes on in the background once the
// delegate hears of the success.
void ZYRLoginView::loginSuccess() {
    if (loginTask_) loginTask_->cancel();
    if (registTask_) registTask_->cancel();
    loginTask_.reset();
    registTask_.reset();
    tellDelegateLater(ZYRLoginStatusSuccess);
}

// The serials are not raised here, so a completion that then brings kErrorCancelled still reaches
// its finish method, which clears the busy state and shows nothing.
void ZYRLoginView::loginCanceled() {
    if (loginTask_) loginTask_->cancel();
    if (registTask_) registTask_->cancel();
    loginTask_.reset();
    registTask_.reset();
    tellDelegateLater(ZYRLoginStatusCanceled);
}

void ZYRLoginView::tellDelegateLater(ZYRLoginStatus status) {
    // A later turn, after the tap; only while this view exists.
    auto me = weakSelf();
    // The block captures only the weak pointer and the status. The delegate is looked up when the
    // block runs, so one that was replaced in between is the one told, and a view already released
    // reports nothing.
    dispatch::asyncMain([me, status] {
        auto self = me.lock();
        if (!self) return;
        if (auto d = self->loginDelegate_.lock()) d->loginWithStatus(static_cast<int>(status));
    });
}
