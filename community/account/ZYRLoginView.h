/*
 * Declares the view's whole surface: outlets, button actions, field, alert and keyboard callbacks,
 * and the state they share. A button action starts an account call through the Account functions.
 * Its reply comes back as a success flag, an optional error and a record, handled by one finish
 * method for sign-in and one for sign-up. The two requests have separate task pointers and serial
 * numbers, so one can be tracked without disturbing the other. Most controls are held weakly, so
 * code that uses an outlet getter has to allow for null.
 */
#pragma once
// The full-screen sign-in and sign-up view. Laid over the home screen from
// its layout ("ZYRLoginView", the compact "ZYRLoginView_iPhone5" with the
// ip5_ outlets), it checks what the pilot typed, asks the account manager,
// shows the outcome in alerts and tells its (weak) login delegate 0 signed
// in or 1 cancelled on a later turn of the main queue; the delegate removes
// it. Two sides in one flipping group: sign-in and sign-up. It keeps no
// e-mail or password outside its text fields. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "community/account/ZYRAccountManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Observation.h"
#include "ui/AlertView.h"
#include "ui/TextField.h"
#include "ZYRWidget/ZYRView.h"

namespace net {
// Used here just as the target of a shared pointer, so the declaration is enough; code that calls
// into a task needs its full header.
class Task;
}
namespace ui {
class ActivityIndicatorView;
class Button;
class Label;
class ScrollView;
class TapGestureRecognizer;
}  // namespace ui
// The base class is not visible from this declaration, so a source that passes one of these as a
// ui::TextField has to include the full header first.
class AdvanceTextField;

// These values reach the delegate as a plain int, so renumbering them silently changes what an
// implementer that compares numbers understands.
enum ZYRLoginStatus : unsigned { ZYRLoginStatusSuccess = 0, ZYRLoginStatusCanceled = 1 };
enum ZYRLoginActionType : unsigned { ZYRLoginActionTypeSignIn = 0, ZYRLoginActionTypeSignUp = 1 };

// Implemented by whoever shows the view. loginWithStatus is pure virtual and has to be supplied;
// the virtual destructor makes deletion through this base well defined.
class ZYRLoginDelegate {
public:
    virtual ~ZYRLoginDelegate() = default;
    // ZYRLoginStatus: 0 signed in, 1 cancelled.
    virtual void loginWithStatus(int status) = 0;
    // The empty body makes this optional: a delegate without password recovery can leave it out
    // and still compile.
    virtual void forgotPasswordAction() {}
};

class ZYRLoginView : public ZYRView, public ui::TextFieldDelegate, public ui::AlertViewDelegate {
public:
    // The two account calls the view makes; empty ones reach the shared
    // manager. Tests put fakes in (setAccount returns the calls it replaced).
    struct Account {
        // Both text arguments have the same type, so a fake that takes them in the wrong order
        // still compiles.
        std::function<std::shared_ptr<net::Task>(const std::string&, const std::string&, ZYRLoginBlock)> login;
        // Differs from login in the completion type alone, so a fake for one cannot simply be
        // reused for the other.
        std::function<std::shared_ptr<net::Task>(const std::string&, const std::string&, ZYRRegisterBlock)> signUp;
    };
    // Static, so a replacement reaches beyond one view. A test should keep the returned value and
    // pass it back when done, or later tests run against its fakes; a default-made Account has two
    // empty functions and so leads back to the shared manager.
    static Account setAccount(Account account);

    // Usage events.
    static constexpr const char* kLoginSuccessEvent = "UserCenter_LoginView_LoginSuccess";
    static constexpr const char* kLoginFailedEvent = "UserCenter_LoginView_LoginFailed";
    static constexpr const char* kSignUpSuccessEvent = "UserCenter_LoginView_SignUpSuccess";
    static constexpr const char* kSignUpFailedEvent = "UserCenter_LoginView_SignUpFailed";
    // In seconds.
    static constexpr double kFlipSeconds = 0.3;
    // The part of a keyboard's height that moves nothing.
    static constexpr double kKeyboardAllowance = 44;

    ZYRLoginView();
    ~ZYRLoginView() override;
    std::string className() const override { return "ZYRLoginView"; }

    // Null when no delegate was set or when it has since been destroyed, so test the result; while
    // held, it keeps the delegate alive.
    std::shared_ptr<ZYRLoginDelegate> loginDelegate() const { return loginDelegate_.lock(); }
    // An empty weak pointer detaches the delegate.
    void setLoginDelegate(std::weak_ptr<ZYRLoginDelegate> d) { loginDelegate_ = std::move(d); }
    ZYRLoginActionType actionType() const { return actionType_; }
    double dialogGroupLeftBttomOriginY() const { return dialogGroupLeftBttomOriginY_; }
    // Returns a reference to the member itself, so its value changes when the view replaces the
    // alert. Copy the pointer to keep hold of one particular alert. The same goes for
    // currentTextField below.
    const std::shared_ptr<ui::AlertView>& alertView() const { return alertView_; }
    const std::shared_ptr<ui::TextField>& currentTextField() const { return currentTextField_; }
    // Derived from the task pointer instead of a separate flag, so loginTask_ has to be cleared on
    // each way a request can end; one missed path would leave the view reporting a running
    // sign-in.
    bool isSignInRunning() const { return loginTask_ != nullptr; }
    // Independent of the sign-in state: this looks at registTask_ alone, under the same clearing
    // rule.
    bool isSignUpRunning() const { return registTask_ != nullptr; }

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidInit() override;

    // ---- Actions
    void loginButtonAction();
    void scrollViewSignUpButtonAction();
    void signUpButtonAction();
    void forgotPasswordButtonAction();
    void cancelButtonAction();
    void ip5_toLoginButtonAction();
    void ip5_toSignupButtonAction();
    void dimissKeyboardOrView();

    // ---- Text fields and alerts
    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;

    // Every match of "<[^>]+>" taken away until none is left.
    static std::string stringByStrippingHTML(const std::string& text);

    // ---- Outlets
    const std::shared_ptr<ui::View>& allContentView() const { return allContentView_; }
    // The getters from here on lock a weak outlet. The result is null while the outlet is
    // unconnected and after its view is destroyed.
    std::shared_ptr<ui::View> titleLabelsView() const { return titleLabelsView_.lock(); }
    std::shared_ptr<ui::View> flipGroup() const { return flipGroup_.lock(); }
    std::shared_ptr<ui::View> loginScrollView() const { return loginScrollView_.lock(); }
    std::shared_ptr<ui::View> signUpScrollView() const { return signUpScrollView_.lock(); }
    std::shared_ptr<ui::View> loginGroupBGView() const { return loginGroupBGView_.lock(); }
    std::shared_ptr<ui::View> signupGroupBGView() const { return signupGroupBGView_.lock(); }
    std::shared_ptr<ui::Label> firstTitleLabel() const { return firstTitleLabel_.lock(); }
    std::shared_ptr<ui::Label> secondTitleLabel() const { return secondTitleLabel_.lock(); }
    std::shared_ptr<ui::Label> storeLabel() const { return storeLabel_.lock(); }
    std::shared_ptr<ui::Label> assistantLabel() const { return assistantLabel_.lock(); }
    std::shared_ptr<ui::Label> usercenterLabel() const { return usercenterLabel_.lock(); }
    std::shared_ptr<ui::Label> communityLabel() const { return communityLabel_.lock(); }
    std::shared_ptr<ui::Label> vistraneLabel() const { return vistraneLabel_.lock(); }
    std::shared_ptr<AdvanceTextField> emailTextField() const { return emailTextField_.lock(); }
    std::shared_ptr<AdvanceTextField> passwordTextField() const { return passwordTextField_.lock(); }
    std::shared_ptr<ui::Button> loginButton() const { return loginButton_.lock(); }
    std::shared_ptr<ui::ActivityIndicatorView> loginActivityIndicator() const { return loginActivityIndicator_.lock(); }
    std::shared_ptr<ui::Button> forgotpasswordButton() const { return forgotpasswordButton_.lock(); }
    std::shared_ptr<AdvanceTextField> signUpEmailTextField() const { return signUpEmailTextField_.lock(); }
    std::shared_ptr<AdvanceTextField> signUpPasswordTextField() const { return signUpPasswordTextField_.lock(); }
    std::shared_ptr<AdvanceTextField> confirmPasswordTextField() const { return confirmPasswordTextField_.lock(); }
    std::shared_ptr<ui::Button> scrollViewSignUpButton() const { return scrollViewSignUpButton_.lock(); }
    std::shared_ptr<ui::ActivityIndicatorView> signUpActivityIndicator() const { return signUpActivityIndicator_.lock(); }
    std::shared_ptr<ui::Button> signUpButton() const { return signUpButton_.lock(); }
    std::shared_ptr<ui::Button> cancelButton() const { return cancelButton_.lock(); }
    // The ip5_ outlets stay null unless the loaded layout connects them, so shared code has to
    // test them before use.
    std::shared_ptr<ui::Button> ip5_signinButton() const { return ip5_signinButton_.lock(); }
    std::shared_ptr<ui::Button> ip5_signupButton() const { return ip5_signupButton_.lock(); }
    std::shared_ptr<ui::View> ip5_bottomCenterView() const { return ip5_bottomCenterView_.lock(); }
    std::shared_ptr<ui::ScrollView> ip5_detailScrollerView() const { return ip5_detailScrollerView_.lock(); }
    std::shared_ptr<ui::View> ip5_detailView() const { return ip5_detailView_.lock(); }

private:
    void customizeLabelUI();
    void customizePlaceHolder();
    void customizeButtonUI();
    void hideKeyboard();
    void registerForKeyboardNotifications();
    void deregisterFromKeyboardNotifications();
    // A const member, while the two helpers below are static and so work from the notification
    // without a view.
    ui::Rect keyboardFrameForNotification(const fnd::Notification& note) const;
    static unsigned keyboardAnimationCurveForNotification(const fnd::Notification& note);
    static double keyboardAnimationDurationForNotification(const fnd::Notification& note);
    void keyboardWillShown(const fnd::Notification& note);
    void keyboardWillBeHidden(const fnd::Notification& note);
    void keyboardDidBeHidden();
    void showAlertViewWithMessage(const std::string& message, int tag);
    bool alertIsVisible() const;
    void checkShouldShowAlertViewWithTextField(ui::TextField& field);
    void flip();
    void loginButtonMethod();
    void signUpButtonMethod();
    void clearSignUpScrollViewTextFields();
    void loginSuccess();
    void loginCanceled();
    void showIP5detail();
    // The delegate may release the last owner of the view. Called directly, it could destroy the
    // view while one of its own methods is still on the stack; a later turn avoids that.
    void tellDelegateLater(ZYRLoginStatus status);
    // The indicator is a parameter so that sign-in and sign-up can share one busy switch; being
    // weak, it may already be gone.
    void setBusy(bool busy, const std::weak_ptr<ui::ActivityIndicatorView>& indicator);
    // No request number is passed in, so a stale reply has to be sorted out against loginSerial_
    // before this is called. Both the error and the record can be absent; test them before
    // reading.
    void finishSignIn(bool success, const std::optional<fnd::Error>& error, const std::shared_ptr<ZYRLoginModel>& record);
    // The sign-up counterpart, with its own record type; the check against registSerial_ likewise
    // comes first.
    void finishSignUp(bool success, const std::optional<fnd::Error>& error,
                      const std::shared_ptr<ZYRRegisterModel>& record);
    // For completions that may outlive the view. The view owns its task, so a completion kept by
    // that task and holding the view strongly would form a cycle; lock the weak pointer inside the
    // completion and stop if it is null.
    std::weak_ptr<ZYRLoginView> weakSelf();

    // Weak, so a delegate that owns the view does not form an ownership cycle with it.
    std::weak_ptr<ZYRLoginDelegate> loginDelegate_;
    ZYRLoginActionType actionType_ = ZYRLoginActionTypeSignIn;
    // Non-null means running, as the two getters above report.
    std::shared_ptr<net::Task> loginTask_, registTask_;
    // Each request's number: the completion of one that a newer request
    // replaced is dropped, so it cannot end the newer one's busy state.
    unsigned loginSerial_ = 0, registSerial_ = 0;
    // A strong reference: the field stays alive as long as it is recorded here, even if the view
    // tree drops it.
    std::shared_ptr<ui::TextField> currentTextField_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
    std::shared_ptr<ui::AlertView> alertView_;
    double dialogGroupLeftBttomOriginY_ = 0;
    bool flipping_ = false;
    // Held by value, so they last no longer than the view.
    fnd::Observation keyboardWillShow_, keyboardWillHide_, keyboardDidHide_;

    // The one outlet held strongly. The weak ones below need another owner, normally their parent
    // view, so making this weak as well would leave nothing here to keep the content alive.
    std::shared_ptr<ui::View> allContentView_;
    std::weak_ptr<ui::View> titleLabelsView_, flipGroup_, loginScrollView_, signUpScrollView_;
    std::weak_ptr<ui::View> loginGroupBGView_, signupGroupBGView_;
    std::weak_ptr<ui::Label> firstTitleLabel_, secondTitleLabel_, storeLabel_, assistantLabel_, usercenterLabel_,
        communityLabel_, vistraneLabel_;
    std::weak_ptr<AdvanceTextField> emailTextField_, passwordTextField_;
    std::weak_ptr<ui::Button> loginButton_, forgotpasswordButton_;
    std::weak_ptr<ui::ActivityIndicatorView> loginActivityIndicator_, signUpActivityIndicator_;
    std::weak_ptr<AdvanceTextField> signUpEmailTextField_, signUpPasswordTextField_, confirmPasswordTextField_;
    std::weak_ptr<ui::Button> scrollViewSignUpButton_, signUpButton_, cancelButton_;
    std::weak_ptr<ui::Button> ip5_signinButton_, ip5_signupButton_;
    std::weak_ptr<ui::View> ip5_bottomCenterView_, ip5_detailView_;
    std::weak_ptr<ui::ScrollView> ip5_detailScrollerView_;
};
