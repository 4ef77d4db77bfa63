// The sign-in and sign-up view: its form model (the checks in their order,
// the outcome texts, the e-mail rule, tag stripping) and the view on the
// manual clock at screen types 1, 2, 3 and 5 with the account calls played
// by a fake that answers on a later turn of the main queue.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/Analytics.h"
#include "community/account/ZYRLoginFormModel.h"
#include "community/account/ZYRLoginView.h"
#include "dispatch/Dispatch.h"
#include "fnd/NotificationCenter.h"
#include "net/Http.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"
#include "ZYRWidget/AdvanceTextField.h"
#include "ZYRWidget/ZYRUIKit.h"

namespace loginviewtests {

namespace M = ZYRLoginFormModel;
using Kind = M::Outcome::Kind;

// The two errors part ways in the view: the cancelled one ends a request without alert or event,
// the other one is shown as a network failure.
const fnd::Error kCancelled{net::kErrorDomain, net::kErrorCancelled, "cancelled"};
const fnd::Error kNoNetwork{net::kErrorDomain, -1009, "offline"};

// ---- The model

TEST(ZYRLoginFormModel, SignUpChecksStopAtTheFirstProblemInTheirOrder) {
    // This address passes the format check, so the rows that use it get as far as the password
    // checks.
    const std::string ok = "pilot@zyr.example";
    struct Case {
        std::string email, password, confirmation, key;
    } cases[] = {
        {"", "secret12", "secret12", "register_alertNotFillInEnoughText"},
        {ok, "", "secret12", "register_alertNotFillInEnoughText"},
        {ok, "secret12", "", "register_alertNotFillInEnoughText"},
        // Format before equality, equality before length.
        {"pilot@mail.zyr.example", "abc", "abd", "register_alertNotValidEmailMsg"},
        {ok, "abc", "abd", "register_alertPasswordNotTheSameMsg"},
        {ok, "12345", "12345", "register_password_length"},
        {ok, std::string(21, 'a'), std::string(21, 'a'), "register_password_length"},
        {ok, "123456", "123456", ""},
        {ok, std::string(20, 'a'), std::string(20, 'a'), ""},
        // Characters, not bytes: six accented letters pass, twenty-one fail.
        {ok, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", ""},
        {ok, "\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9", "register_password_length"},
    };
    // An empty key means every check passed. The pair "abc" and "abd" is both unequal and too
    // short, and the inequality is what gets reported. The three accented letters take six bytes,
    // which a byte count would let through, but they are three characters and fail.
    for (const auto& c : cases)
        EXPECT_EQ(M::signUpCheck(c.email, c.password, c.confirmation), c.key) << c.email << " / " << c.password;
    // A sign-in only needs both fields: the service judges the e-mail.
    EXPECT_EQ(M::signInCheck("not an e-mail", "x"), "");
    // Either field being empty gives the same key as on the sign-up side; nothing else can stop a
    // sign-in here.
    EXPECT_EQ(M::signInCheck("", "x"), "register_alertNotFillInEnoughText");
    EXPECT_EQ(M::signInCheck("pilot@zyr.example", ""), "register_alertNotFillInEnoughText");
}

TEST(ZYRLoginFormModel, TheReturnKeyChecksEmailsForFormAndPasswordsForEmptiness) {
    using F = M::Field;
    struct Case {
        F field;
        std::string text, key;
        // Set when the view should also clear the field. A bad e-mail is cleared, while a password
        // field is only reported when it is empty already, so there is nothing to clear.
        bool empties;
    } cases[] = {
        {F::SignInEmail, "bad", "register_alertNotValidEmailMsg", true},
        {F::SignUpEmail, "", "register_alertNotValidEmailMsg", true},
        {F::SignUpEmail, "pilot@zyr.example", "", false},
        {F::SignInPassword, "", "register_alertEmptyPasswordMsg", false},
        {F::SignUpPassword, "", "register_alertEmptyPasswordMsg", false},
        {F::Confirmation, "", "register_alertEmptyPasswordMsg", false},
        {F::Confirmation, "x", "", false},
        {F::Other, "", "", false},
    };
    // Other stands for a field without a rule: even empty text passes there.
    for (const auto& c : cases) {
        const auto check = M::returnKeyCheck(c.field, c.text);
        EXPECT_EQ(check.alertKey, c.key) << int(c.field) << " " << c.text;
        EXPECT_EQ(check.emptiesField, c.empties) << int(c.field) << " " << c.text;
    }
}

TEST(ZYRLoginFormModel, OutcomesByErrorThenStatus) {
    struct Case {
        bool signUp, success;
        std::optional<fnd::Error> error;
        // Absent when no record came with the reply, as on a transport error. Without an error as
        // well, the outcome falls back to the common failure text.
        std::optional<std::int64_t> status;
        Kind kind;
        std::string key;
    } cases[] = {
        {false, true, std::nullopt, 0, Kind::Succeeded, ""},
        {false, false, kCancelled, std::nullopt, Kind::Cancelled, ""},
        {false, false, kNoNetwork, std::nullopt, Kind::Failed, "login_failed_by_network"},
        {false, false, std::nullopt, 305, Kind::Failed, "login_failed_password"},
        {false, false, std::nullopt, 306, Kind::Failed, "login_failed_common"},
        {false, false, std::nullopt, std::nullopt, Kind::Failed, "login_failed_common"},
        {true, true, std::nullopt, 0, Kind::Succeeded, ""},
        {true, false, kCancelled, std::nullopt, Kind::Cancelled, ""},
        {true, false, kNoNetwork, std::nullopt, Kind::Failed, "register_failed_by_network"},
        {true, false, std::nullopt, 200, Kind::Failed, "register_failed_format_error"},
        {true, false, std::nullopt, 306, Kind::Failed, "register_failed_repeat"},
        {true, false, std::nullopt, 305, Kind::Failed, "register_failed_common"},
    };
    for (const auto& c : cases) {
        // The same status reads differently on each side: 305 is a wrong password for a sign-in
        // but a common failure for a sign-up, while 306 is a common failure for a sign-in and a
        // repeated e-mail for a sign-up.
        const auto o = c.signUp ? M::signUpOutcome(c.success, c.error, c.status)
                                : M::signInOutcome(c.success, c.error, c.status);
        EXPECT_EQ(o.kind, c.kind) << c.signUp << " " << c.status.value_or(-1);
        EXPECT_EQ(o.textKey, c.key) << c.signUp << " " << c.status.value_or(-1);
    }
}

TEST(ZYRLoginFormModel, StrippingTagsSearchesAgainUntilNoneIsLeft) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<b>Hello</b> pilot", "Hello pilot"},
        {"no tags", "no tags"},
        {"<<b>i>text", "i>text"},
        {"a <> b", "a <> b"},
        {"open < only", "open < only"},
        {"1 < 2 > 0", "1  0"},
        {"<p class=\"x\">two\nlines</p>", "two\nlines"},
    };
    // A tag runs from a "<" to the next ">" with at least one character between them, so "<>"
    // stays. In "<<b>i>text" the piece "<<b>" goes as one tag and "i>text" has no "<" left. "1 < 2
    // > 0" loses "< 2 >" and keeps the spaces on both sides.
    for (const auto& c : cases) EXPECT_EQ(ZYRLoginView::stringByStrippingHTML(c.in), c.out) << c.in;
}

// ---- The view

// A request handle whose cancel is counted and, as the network's, ends the
// request with -999 on a later turn (once).
class FakeTask : public net::Task {
public:
    void cancel() override {
        ++cancels;
        if (end) {
            // The callback is taken out and the member emptied before posting, so a second cancel
            // is counted but posts nothing. The explicit nullptr is needed because a moved-from
            // std::function has no defined content.
            auto e = std::move(end);
            end = nullptr;
            dispatch::asyncMain([e] { e(kCancelled); });
        }
    }
    int cancels = 0;
    std::function<void(const fnd::Error&)> end;
};

// The task is shared with the view, so a test can still read its cancel count after the view has
// gone.
struct SentRequest {
    std::string email, password;
    std::shared_ptr<FakeTask> task;
};

class FakeAccount {
public:
    // Each call adds one entry to the request list and one to the block list of its side, so index
    // i names the same request in both.
    std::vector<SentRequest> logins, signUps;
    std::vector<ZYRLoginBlock> loginBlocks;
    std::vector<ZYRRegisterBlock> signUpBlocks;

    // The returned calls hold a plain pointer to this object, which must therefore outlive their
    // use; the fixture puts the previous calls back in TearDown, before its members go.
    ZYRLoginView::Account calls() {
        ZYRLoginView::Account a;
        a.login = [this](const std::string& e, const std::string& p, ZYRLoginBlock block) {
            auto task = std::make_shared<FakeTask>();
            // The ending takes its own copy of the block, and this must come before the block is
            // moved into the list below.
            task->end = [block](const fnd::Error& error) { block(false, error, nullptr); };
            logins.push_back({e, p, task});
            loginBlocks.push_back(std::move(block));
            return std::static_pointer_cast<net::Task>(task);
        };
        a.signUp = [this](const std::string& e, const std::string& p, ZYRRegisterBlock block) {
            auto task = std::make_shared<FakeTask>();
            task->end = [block](const fnd::Error& error) { block(false, error, nullptr); };
            signUps.push_back({e, p, task});
            signUpBlocks.push_back(std::move(block));
            return std::static_pointer_cast<net::Task>(task);
        };
        return a;
    }
    // The service's answer on a later turn: a record with `status` (none when
    // absent), or an error.
    void answerLogin(std::size_t i, bool success, std::optional<fnd::Error> error, std::optional<int> status) {
        // Once a request is answered, its cancel may no longer deliver -999 as well. An index
        // without a request makes at() throw.
        logins.at(i).task->end = nullptr;
        // A copy is posted and the list keeps its own, so a request can be answered even after it
        // was cancelled, which the test of the second tap relies on.
        auto block = loginBlocks.at(i);
        std::shared_ptr<ZYRLoginModel> record;
        if (status)
            record = std::make_shared<ZYRLoginModel>(fnd::Dictionary{
                {"status", fnd::Value(*status)}, {"status_msg", fnd::Value(success ? "ok" : "refused")}});
        // Posting instead of calling lets the action that sent the request return first, so the
        // tests can look at the busy state before the answer lands.
        dispatch::asyncMain([block, success, error, record] { block(success, error, record); });
    }
    void answerSignUp(std::size_t i, bool success, std::optional<fnd::Error> error, std::optional<int> status) {
        // Same rules as answerLogin, on the sign-up lists and with the sign-up record.
        signUps.at(i).task->end = nullptr;
        auto block = signUpBlocks.at(i);
        std::shared_ptr<ZYRRegisterModel> record;
        if (status)
            record = std::make_shared<ZYRRegisterModel>(fnd::Dictionary{
                {"status", fnd::Value(*status)}, {"status_msg", fnd::Value(success ? "ok" : "refused")}});
        dispatch::asyncMain([block, success, error, record] { block(success, error, record); });
    }
};

// Keeps the statuses in the order they arrive, so a test sees both which came and how often. In
// these tests 0 follows a successful sign-in and 1 a cancel.
class Listener : public ZYRLoginDelegate {
public:
    void loginWithStatus(int status) override { statuses.push_back(status); }
    void forgotPasswordAction() override { ++forgot; }
    std::vector<int> statuses;
    int forgot = 0;
};

class LoginViewTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        UIDeviceZYRUIKit::resetCaches();
        // setAccount hands back the calls it replaces; they are kept so that TearDown can restore
        // them for other tests.
        previous_ = ZYRLoginView::setAccount(account.calls());
    }
    void TearDown() override {
        // The view goes first, while the fake calls and the screen it was built on are still in
        // place.
        view.reset();
        ZYRLoginView::setAccount(std::move(previous_));
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    void useScreen(ui::ScreenType type) {
        // The caches are dropped after the type changes; otherwise values kept for the previous
        // screen could decide the layout of the next view.
        setScreenType(type);
        UIDeviceZYRUIKit::resetCaches();
    }
    // The view as the home screen lays it: over the whole window.
    std::shared_ptr<ZYRLoginView> makeView() {
        // Creation can fail and then gives null, which is why each test asserts on the result
        // before it goes on. The frame is set before the view is shown and layout() runs last, so
        // the frames read afterwards are final.
        view = ZYRView::create<ZYRLoginView>();
        if (!view) return nullptr;
        view->setFrame(window().bounds());
        view->setLoginDelegate(listener);
        showView(view);
        layout();
        return view;
    }
    std::shared_ptr<ui::AlertView> alert() { return ui::AlertView::visibleAlert(); }
    // Without an alert this is the empty text, so a comparison with an expected title fails
    // instead of crashing.
    std::string alertTitle() {
        auto a = alert();
        return a ? a->title() : std::string();
    }
    // Expects exactly one button. The short step afterwards lets the work started by the tap run,
    // such as the move to the sign-in side after a sign-up.
    void pressAlertButton() {
        auto a = alert();
        ASSERT_TRUE(a);
        ASSERT_EQ(a->buttons().size(), 1u);
        tap(*a->buttons()[0]);
        step(0.01);
    }
    // Goes through focus and the keyboard, unlike the fill helpers below, which set the texts
    // directly and leave focus and keyboard alone.
    void typeInto(const std::shared_ptr<AdvanceTextField>& field, const std::string& text) {
        ASSERT_TRUE(field);
        field->becomeFirstResponder();
        type(text);
    }
    void fillSignIn(const std::string& email, const std::string& password) {
        view->emailTextField()->setText(email);
        view->passwordTextField()->setText(password);
    }
    void fillSignUp(const std::string& email, const std::string& password, const std::string& confirmation) {
        view->signUpEmailTextField()->setText(email);
        view->signUpPasswordTextField()->setText(password);
        view->confirmPasswordTextField()->setText(confirmation);
    }
    // Busy means both: the form takes no touches and the side switch is disabled. The cancel
    // button isn't part of it, as it has to work while a request runs.
    bool busy() {
        return !view->flipGroup()->isUserInteractionEnabled() && !view->signUpButton()->isEnabled();
    }
    std::vector<analytics::Event> events() { return sink.events(); }
    // Posts a keyboard of a chosen height without showing one. The frame is x, y, width, height
    // with its lower edge on the window's: in a window 600 high, a height of 100 gives y = 500.
    void postKeyboard(const char* name, double height) {
        const ui::Rect b = window().bounds();
        fnd::Dictionary info;
        info.set(ui::kKeyboardFrameEndUserInfoKey,
                 fnd::Value(fnd::Array{fnd::Value(0.0), fnd::Value(b.height() - height), fnd::Value(b.width()),
                                       fnd::Value(height)}));
        info.set(ui::kKeyboardAnimationDurationUserInfoKey, fnd::Value(0.25));
        info.set(ui::kKeyboardAnimationCurveUserInfoKey, fnd::Value(7));
        fnd::NotificationCenter::defaultCenter().post(name, {}, info);
    }

    // Declared before the view and thus destroyed after it, so the fake is still there whenever
    // the view lets go of its requests.
    FakeAccount account;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    std::shared_ptr<ZYRLoginView> view;
    analytics::RecordingSink sink;

private:
    ZYRLoginView::Account previous_;
};

constexpr ui::ScreenType kScreens[] = {ui::ScreenType::IPhone4, ui::ScreenType::IPhone5, ui::ScreenType::IPhone6,
                                       ui::ScreenType::IPad};

TEST_F(LoginViewTest, EachScreenLoadsItsLayoutWithTextsAndShowsTheSignInSide) {
    for (auto type : kScreens) {
        SCOPED_TRACE(int(type));
        useScreen(type);
        ASSERT_TRUE(makeView());
        // One screen type of the four loads the compact layout. The ip5_ outlets must exist there
        // and must be null in the common layout.
        const bool compact = type == ui::ScreenType::IPhone5;
        EXPECT_EQ(view->loadedLayoutName(), compact ? "ZYRLoginView_iPhone5" : "ZYRLoginView");
        EXPECT_EQ(bool(view->ip5_signinButton()), compact);
        EXPECT_EQ(bool(view->ip5_signupButton()), compact);
        EXPECT_EQ(bool(view->ip5_bottomCenterView()), compact);
        EXPECT_EQ(bool(view->ip5_detailScrollerView()), compact);
        EXPECT_EQ(bool(view->ip5_detailView()), compact);
        // This has to be an ASSERT: the checks that follow dereference these outlets.
        ASSERT_TRUE(view->allContentView() && view->flipGroup() && view->loginScrollView() &&
                    view->signUpScrollView() && view->loginGroupBGView() && view->signupGroupBGView() &&
                    view->titleLabelsView() && view->loginButton() && view->scrollViewSignUpButton() &&
                    view->signUpButton() && view->cancelButton() && view->forgotpasswordButton() &&
                    view->loginActivityIndicator() && view->signUpActivityIndicator() && view->emailTextField() &&
                    view->passwordTextField() && view->signUpEmailTextField() &&
                    view->signUpPasswordTextField() && view->confirmPasswordTextField());
        EXPECT_EQ(view->allContentView()->frame(), view->bounds());
        EXPECT_EQ(frameInWindow(*view->allContentView()), window().bounds());
        EXPECT_EQ(view->actionType(), ZYRLoginActionTypeSignIn);
        EXPECT_FALSE(view->loginScrollView()->isHidden());
        EXPECT_TRUE(view->signUpScrollView()->isHidden());
        EXPECT_TRUE(view->loginActivityIndicator()->isHidden());
        EXPECT_TRUE(view->signUpActivityIndicator()->isHidden());
        // The lower edge of the sign-in box at rest is remembered by the view; the keyboard tests
        // below measure every move from it.
        EXPECT_EQ(view->dialogGroupLeftBttomOriginY(), view->loginGroupBGView()->frame().maxY());

        // Texts from the table, none a raw key.
        const auto& labels = {view->firstTitleLabel(), view->secondTitleLabel(), view->storeLabel(),
                              view->assistantLabel(), view->usercenterLabel(), view->communityLabel(),
                              view->vistraneLabel()};
        // The text keys of these labels contain underscores, so an underscore in a label gives
        // away a key shown in place of its text.
        for (const auto& l : labels) {
            ASSERT_TRUE(l);
            EXPECT_FALSE(l->text().empty());
            EXPECT_EQ(l->text().find('_'), std::string::npos) << l->text();
        }
        EXPECT_EQ(view->firstTitleLabel()->text(), ui::localizedString("login_main_title"));
        EXPECT_EQ(view->loginButton()->currentTitle(), ui::localizedString("login_button_login"));
        EXPECT_EQ(view->scrollViewSignUpButton()->currentTitle(), ui::localizedString("login_button_signup"));
        EXPECT_EQ(view->signUpButton()->currentTitle(), ui::localizedString("login_button_signup"));
        EXPECT_EQ(view->cancelButton()->currentTitle(), ui::localizedString("login_button_cancel"));
        EXPECT_EQ(view->forgotpasswordButton()->currentTitle(), ui::localizedString("login_forgot"));
        if (compact) {
            EXPECT_EQ(view->ip5_signinButton()->currentTitle(), ui::localizedString("login_button_login"));
            EXPECT_EQ(view->ip5_signupButton()->currentTitle(), ui::localizedString("login_button_signup"));
            EXPECT_TRUE(view->ip5_signupButton()->backgroundImageForState(ui::ControlStateNormal));
        }
        EXPECT_EQ(view->emailTextField()->placeholder(), ui::localizedString("login_placeholder_email"));
        EXPECT_EQ(view->confirmPasswordTextField()->placeholder(), ui::localizedString("login_placeholder_confirm"));
        EXPECT_EQ(view->signUpEmailTextField()->keyboardType(), ui::KeyboardType::EmailAddress);
        EXPECT_TRUE(view->passwordTextField()->isSecureTextEntry());
        for (const auto& b : {view->loginButton(), view->scrollViewSignUpButton()}) {
            EXPECT_TRUE(b->backgroundImageForState(ui::ControlStateNormal));
            EXPECT_TRUE(b->backgroundImageForState(ui::ControlStateHighlighted));
        }
        EXPECT_EQ(view->loginGroupBGView()->layer()->cornerRadius(), 5);
        EXPECT_EQ(view->signupGroupBGView()->layer()->borderWidth(), 1);
        writeScreenshot("login-" + std::to_string(int(type)));
        view.reset();
    }
}

TEST_F(LoginViewTest, EveryKeyTheViewShowsHasARealText) {
    // Beside the labels the list holds every key the form model returns in the tests above. A new
    // outcome or check needs its key added here too.
    for (const char* key :
         {"login_main_title", "login_sub_title", "login_store_label", "login_assistant_label", "login_community_label",
          "login_usercenter_label", "login_placeholder_email", "login_placeholder_password",
          "login_placeholder_confirm", "login_button_login", "login_button_signup", "login_button_cancel",
          "login_forgot", "alertView_OKButtonTitle", "register_alertNotFillInEnoughText",
          "register_alertNotValidEmailMsg", "register_alertEmptyPasswordMsg", "register_alertPasswordNotTheSameMsg",
          "register_password_length", "login_failed_by_network", "login_failed_password", "login_failed_common",
          "register_alertSignupSuccess", "register_failed_by_network", "register_failed_format_error",
          "register_failed_repeat", "register_failed_common", "login_vistrane_label"})
        EXPECT_FALSE(ui::localizedString(key, "").empty()) << key;
}

TEST_F(LoginViewTest, TheSystemKeyboardLeavesTheBoxesInSightOnEveryScreen) {
    for (auto type : kScreens) {
        SCOPED_TRACE(int(type));
        useScreen(type);
        ASSERT_TRUE(makeView());
        // The upper edge of the system keyboard in window coordinates; the boxes are converted to
        // the same coordinates before they are compared.
        const double keyboardTop = ui::Keyboard::frameForScreenSize(window().bounds().size).minY();
        const auto visibleAboveKeyboard = [&](const ui::View& v) {
            const ui::Rect f = frameInWindow(v);
            EXPECT_GE(f.minY(), 0);
            // The small margin allows for rounding in the animated frames.
            EXPECT_LE(f.maxY(), keyboardTop + 0.001);
        };
        // The compact layout starts with its form hidden, so the sign-in side has to be opened
        // before a field can be used.
        if (type == ui::ScreenType::IPhone5) {
            view->ip5_toLoginButtonAction();
            settle();
        }
        typeInto(view->emailTextField(), "p");
        settle();
        if (type == ui::ScreenType::IPhone5) {
            // The compact layout scrolls above the keyboard instead.
            auto scroller = view->ip5_detailScrollerView();
            // The scroller shrinks to the space above the keyboard, while its content keeps the
            // full size of the form. The difference is what can be scrolled.
            EXPECT_EQ(scroller->frame().height(), keyboardTop);
            EXPECT_EQ(scroller->contentSize(), view->flipGroup()->bounds().size);
        } else {
            visibleAboveKeyboard(*view->loginGroupBGView());
            EXPECT_TRUE(view->titleLabelsView()->isHidden());
        }
        // Once editing ends everything must be back at rest: the titles visible and opaque, the
        // box on its remembered lower edge and, on the compact layout, the scroller at full size.
        view->emailTextField()->resignFirstResponder();
        settle();
        EXPECT_FALSE(view->titleLabelsView()->isHidden());
        EXPECT_EQ(view->titleLabelsView()->alpha(), 1);
        EXPECT_EQ(view->loginGroupBGView()->frame().maxY(), view->dialogGroupLeftBttomOriginY());
        if (type == ui::ScreenType::IPhone5) {
            EXPECT_EQ(view->ip5_detailScrollerView()->frame(), view->ip5_detailView()->bounds());
        }

        // The same on the other side. The settle() matters, because the flip has to end before the
        // sign-up field is used.
        view->signUpButtonAction();
        settle();
        typeInto(view->signUpEmailTextField(), "p");
        settle();
        if (type != ui::ScreenType::IPhone5) {
            visibleAboveKeyboard(*view->signupGroupBGView());
        }
        view->signUpEmailTextField()->resignFirstResponder();
        settle();
        view.reset();
    }
}

TEST_F(LoginViewTest, AKeyboardMovesTheBoxesByItsHeightBeyond44Points) {
    // The compact screen is left out because its layout scrolls instead of moving the boxes.
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(int(type));
        useScreen(type);
        ASSERT_TRUE(makeView());
        const double bottom = view->dialogGroupLeftBttomOriginY();
        auto login = view->loginGroupBGView(), signup = view->signupGroupBGView();
        const double loginRest = login->frame().y(), signupRest = signup->frame().y();
        // Both boxes stand on the same lower edge, whatever their heights, so each resting
        // position is that edge minus the box's own height.
        EXPECT_EQ(loginRest, bottom - login->frame().height());
        EXPECT_EQ(signupRest, bottom - signup->frame().height());

        // A keyboard of 30 is below the 44 points that cost nothing, so the boxes stay where they
        // are, yet the titles are hidden all the same.
        postKeyboard(ui::kKeyboardWillShowNotification, 30);
        settle();
        EXPECT_EQ(login->frame().y(), loginRest);
        EXPECT_EQ(signup->frame().y(), signupRest);
        EXPECT_TRUE(view->titleLabelsView()->isHidden());

        postKeyboard(ui::kKeyboardWillShowNotification, 100);
        settle();
        // 100 - 44 = 56 points up. Both boxes move, including the one on the hidden side, so a
        // flip with the keyboard up finds its box in place.
        EXPECT_EQ(login->frame().y(), loginRest - 56);
        EXPECT_EQ(signup->frame().y(), signupRest - 56);
        EXPECT_EQ(login->frame().x(), view->loginGroupBGView()->frame().x());

        // Hiding comes as two notifications, as from the system. After both, the boxes must be at
        // their exact starting positions and not merely moved back by some amount.
        postKeyboard(ui::kKeyboardWillHideNotification, 100);
        postKeyboard(ui::kKeyboardDidHideNotification, 100);
        settle();
        EXPECT_EQ(login->frame().y(), loginRest);
        EXPECT_EQ(signup->frame().y(), signupRest);
        EXPECT_FALSE(view->titleLabelsView()->isHidden());
        EXPECT_EQ(view->titleLabelsView()->alpha(), 1);
        view.reset();
    }
}

TEST_F(LoginViewTest, SignInSendsBothTextsAsTypedAndShowsTheReplyByItsStatus) {
    useScreen(ui::ScreenType::IPhone6);
    ASSERT_TRUE(makeView());
    // Nothing typed: the alert, nothing sent.
    view->loginButtonAction();
    // The same empty-field key serves sign-in and sign-up. The alert has to be pressed away before
    // the rows below look for their own.
    EXPECT_EQ(alertTitle(), ui::localizedString("register_alertNotFillInEnoughText"));
    EXPECT_TRUE(account.logins.empty());
    pressAlertButton();

    struct Case {
        bool success;
        std::optional<fnd::Error> error;
        std::optional<int> status;
        const char* key;  // nullptr: no alert
    } cases[] = {
        {false, std::nullopt, 305, "login_failed_password"},
        {false, std::nullopt, 200, "login_failed_common"},
        {false, std::nullopt, 306, "login_failed_common"},
        {false, kNoNetwork, std::nullopt, "login_failed_by_network"},
        {false, kCancelled, std::nullopt, nullptr},
    };
    // Both counters run across the rows, since the lists of requests and events only grow. Each
    // row adds one request, but only a row with a text adds an event.
    std::size_t sent = 0, failures = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "cancelled");
        // A badly formed e-mail still goes out: only emptiness is checked here.
        fillSignIn("not an e-mail", "p w");
        tap(*view->loginButton());
        // The tap itself sends the request, without waiting for a later turn; its index is sent -
        // 1.
        ASSERT_EQ(account.logins.size(), ++sent);
        EXPECT_EQ(account.logins.back().email, "not an e-mail");
        EXPECT_EQ(account.logins.back().password, "p w");
        EXPECT_TRUE(busy());
        EXPECT_FALSE(view->loginActivityIndicator()->isHidden());
        EXPECT_TRUE(view->loginActivityIndicator()->isAnimating());
        // The rest of the form is locked now, so this button is the way out of a request that
        // hangs.
        EXPECT_TRUE(view->cancelButton()->isEnabled());
        EXPECT_TRUE(view->isSignInRunning());

        account.answerLogin(sent - 1, c.success, c.error, c.status);
        // The answer was only posted; this step lets it run.
        step(0.01);
        EXPECT_FALSE(busy());
        EXPECT_TRUE(view->loginActivityIndicator()->isHidden());
        EXPECT_FALSE(view->isSignInRunning());
        // What was typed stays.
        EXPECT_EQ(view->emailTextField()->text(), "not an e-mail");
        EXPECT_EQ(view->passwordTextField()->text(), "p w");
        // A cancelled request ends the busy state like the others but leaves neither alert nor
        // event, so the failure count stays where it was.
        if (!c.key) {
            EXPECT_FALSE(alert());
            EXPECT_EQ(events().size(), failures);
            continue;
        }
        const std::string text = ui::localizedString(c.key);
        EXPECT_EQ(alertTitle(), text);
        EXPECT_EQ(alert()->message(), "");
        EXPECT_EQ(alert()->buttonTitleAtIndex(0), ui::localizedString("alertView_OKButtonTitle"));
        // The tag tells the alerts apart when their button is pressed: 0 just closes, while 1
        // marks the successful sign-up and leads to the sign-in side.
        EXPECT_EQ(view->alertView()->tag(), 0);
        // Exactly one event for each failure, and its only parameter carries the same text the
        // user was shown.
        ASSERT_EQ(events().size(), ++failures);
        EXPECT_EQ(events().back().name, ZYRLoginView::kLoginFailedEvent);
        ASSERT_EQ(events().back().parameters.size(), 1u);
        EXPECT_EQ(events().back().parameters[0].first, "Login_Error");
        EXPECT_EQ(events().back().parameters[0].second, text);
        pressAlertButton();
        EXPECT_FALSE(alert());
    }
    EXPECT_TRUE(listener->statuses.empty());

    // Success: the event, then the delegate on a later turn.
    fillSignIn("pilot@zyr.example", "secret12");
    view->loginButtonAction();
    // After the five rows above, sent is 5 and so is the index of this sixth request.
    account.answerLogin(sent, true, std::nullopt, 0);
    // Just enough for the answer and its event; the delegate is looked at after a further step, as
    // it is told on a later turn.
    step(0.001);
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(events().back().name, ZYRLoginView::kLoginSuccessEvent);
    EXPECT_TRUE(events().back().parameters.empty());
    EXPECT_FALSE(alert());
    step(0.01);
    EXPECT_EQ(listener->statuses, std::vector<int>{0});
    // No event names what was typed.
    for (const auto& e : events())
        for (const auto& [name, value] : e.parameters) {
            EXPECT_EQ(value.find("secret12"), std::string::npos);
            EXPECT_EQ(value.find("pilot@"), std::string::npos);
        }
}

TEST_F(LoginViewTest, ASecondSignInTapCancelsTheFirstSilentlyAndStaysBusy) {
    useScreen(ui::ScreenType::IPhone6);
    // The actions are called directly in this test, because the form takes no touches while the
    // first request is running.
    ASSERT_TRUE(makeView());
    fillSignIn("pilot@zyr.example", "first");
    view->loginButtonAction();
    fillSignIn("pilot@zyr.example", "second");
    view->loginButtonAction();
    ASSERT_EQ(account.logins.size(), 2u);
    // The second tap cancels the first request once and leaves its own alone. Both stay in the
    // fake's list, so both counts can be read.
    EXPECT_EQ(account.logins[0].task->cancels, 1);
    EXPECT_EQ(account.logins[1].task->cancels, 0);
    EXPECT_EQ(account.logins[1].password, "second");
    // The first one's -999 arrives: no alert, and the second still runs.
    step(0.01);
    // The end of a replaced request must not touch the state of the one that took its place: no
    // alert, no event, and the spinner keeps running.
    EXPECT_FALSE(alert());
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(busy());
    EXPECT_TRUE(view->isSignInRunning());
    EXPECT_FALSE(view->loginActivityIndicator()->isHidden());
    // A late answer of the first is not taken either.
    account.answerLogin(0, false, std::nullopt, 305);
    // Even a real refusal, which would normally raise the wrong-password alert, is dropped when it
    // belongs to the replaced request.
    step(0.01);
    EXPECT_FALSE(alert());
    EXPECT_TRUE(busy());
    // Cancel ends the running one and tells the delegate 1 on a later turn.
    tap(*view->cancelButton());
    EXPECT_EQ(account.logins[1].task->cancels, 1);
    // The view forgets the request as soon as cancel is pressed, before its -999 has arrived.
    EXPECT_FALSE(view->isSignInRunning());
    step(0.01);
    EXPECT_EQ(listener->statuses, std::vector<int>{1});
    EXPECT_FALSE(alert());
    EXPECT_FALSE(busy());
}

TEST_F(LoginViewTest, SignUpChecksInOrderThenShowsTheReplyByItsStatus) {
    useScreen(ui::ScreenType::IPhone6);
    ASSERT_TRUE(makeView());
    view->signUpButtonAction();
    // The side changes only when the flip ends, so the test waits before it reads actionType.
    settle();
    ASSERT_EQ(view->actionType(), ZYRLoginActionTypeSignUp);
    const std::string ok = "pilot@zyr.example";
    struct Check {
        std::string email, password, confirmation, key;
    } checks[] = {
        {ok, "secret12", "", "register_alertNotFillInEnoughText"},
        {"pilot@mail.zyr.example", "secret12", "secret12", "register_alertNotValidEmailMsg"},
        {ok, "abc", "abd", "register_alertPasswordNotTheSameMsg"},
        {ok, "12345", "12345", "register_password_length"},
        {ok, std::string(21, 'x'), std::string(21, 'x'), "register_password_length"},
    };
    // The order seen through the view is that of the model: the pair "abc" and "abd" reports the
    // difference, not the length. Each alert is pressed away so that the next tap reaches the
    // button.
    for (const auto& c : checks) {
        fillSignUp(c.email, c.password, c.confirmation);
        tap(*view->scrollViewSignUpButton());
        EXPECT_EQ(alertTitle(), ui::localizedString(c.key)) << c.password;
        pressAlertButton();
    }
    // Not one of the failed checks may have sent anything.
    EXPECT_TRUE(account.signUps.empty());

    // The first two passwords sit on the limits, 6 and 20 characters, and must pass the checks to
    // reach the service at all.
    struct Case {
        std::string password;
        std::optional<fnd::Error> error;
        std::optional<int> status;
        const char* key;
    } cases[] = {
        {"123456", std::nullopt, 306, "register_failed_repeat"},
        {std::string(20, 'x'), std::nullopt, 200, "register_failed_format_error"},
        {"secret12", std::nullopt, 305, "register_failed_common"},
        {"secret12", kNoNetwork, std::nullopt, "register_failed_by_network"},
        {"secret12", kCancelled, std::nullopt, nullptr},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "cancelled");
        fillSignUp(ok, c.password, c.password);
        tap(*view->scrollViewSignUpButton());
        ASSERT_EQ(account.signUps.size(), ++sent);
        EXPECT_EQ(account.signUps.back().email, ok);
        EXPECT_EQ(account.signUps.back().password, c.password);
        EXPECT_TRUE(busy());
        EXPECT_FALSE(view->signUpActivityIndicator()->isHidden());
        // The event count is taken before the answer, so each row checks only what its own answer
        // added.
        const std::size_t before = events().size();
        account.answerSignUp(sent - 1, false, c.error, c.status);
        step(0.01);
        EXPECT_FALSE(busy());
        EXPECT_TRUE(view->signUpActivityIndicator()->isHidden());
        if (!c.key) {
            EXPECT_FALSE(alert());
            EXPECT_EQ(events().size(), before);
            continue;
        }
        const std::string text = ui::localizedString(c.key);
        EXPECT_EQ(alertTitle(), text);
        ASSERT_EQ(events().size(), before + 1);
        EXPECT_EQ(events().back().name, ZYRLoginView::kSignUpFailedEvent);
        // The sign-up failure has an event and a parameter name of its own, but carries the shown
        // text just as the sign-in failure does.
        EXPECT_EQ(events().back().parameters,
                  (std::vector<std::pair<std::string, std::string>>{{"Signup_Error", text}}));
        pressAlertButton();
    }
    EXPECT_TRUE(listener->statuses.empty());
}

TEST_F(LoginViewTest, AfterASignUpTheAlertsButtonBringsTheNewEmailToTheSignInSide) {
    useScreen(ui::ScreenType::IPhone6);
    ASSERT_TRUE(makeView());
    view->signUpButtonAction();
    settle();
    fillSignUp("new@zyr.example", "secret12", "secret12");
    view->scrollViewSignUpButtonAction();
    account.answerSignUp(0, true, std::nullopt, 0);
    step(0.01);
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(events().back().name, ZYRLoginView::kSignUpSuccessEvent);
    EXPECT_EQ(alertTitle(), ui::localizedString("register_alertSignupSuccess"));
    // Tag 1 is what makes this alert's button switch sides.
    EXPECT_EQ(view->alertView()->tag(), 1);
    // Sign-up never signs in by itself.
    EXPECT_TRUE(account.logins.empty());
    // Until the button is pressed the view stays on the sign-up side, and the new address is still
    // in its field.
    EXPECT_EQ(view->actionType(), ZYRLoginActionTypeSignUp);
    pressAlertButton();
    // A flip empties all the fields, so the new address has to survive it to be in the sign-in
    // field here. The password is left for the user to type again.
    EXPECT_EQ(view->emailTextField()->text(), "new@zyr.example");
    EXPECT_EQ(view->passwordTextField()->text(), "");
    EXPECT_FALSE(view->loginScrollView()->isHidden());
    // Right after the press the sign-in side is already visible, but actionType and the title
    // follow only at the end of the flip.
    settle();
    EXPECT_EQ(view->actionType(), ZYRLoginActionTypeSignIn);
    EXPECT_EQ(view->signUpButton()->currentTitle(), ui::localizedString("login_button_signup"));
    step(0.1);
    // A successful sign-up is no sign-in, so the delegate hears nothing.
    EXPECT_TRUE(listener->statuses.empty());
}

TEST_F(LoginViewTest, TheFlipEmptiesEveryFieldAndTogglesTheSideWhenItEnds) {
    useScreen(ui::ScreenType::IPhone6);
    ASSERT_TRUE(makeView());
    fillSignIn("a@zyr.example", "one");
    fillSignUp("b@zyr.example", "two", "three");
    // The flip works in two parts. At its start the fields are emptied and the two sides swap
    // visibility; at its end actionType and the button's title change.
    tap(*view->signUpButton());
    for (const auto& f : {view->emailTextField(), view->passwordTextField(), view->signUpEmailTextField(),
                          view->signUpPasswordTextField(), view->confirmPasswordTextField()})
        EXPECT_EQ(f->text(), "");
    EXPECT_TRUE(view->loginScrollView()->isHidden());
    EXPECT_FALSE(view->signUpScrollView()->isHidden());
    // Stops 0.05 s before the end; the step of 0.1 further down goes 0.05 s past it. The change is
    // thus pinned to the end of the animation.
    step(ZYRLoginView::kFlipSeconds - 0.05);
    EXPECT_EQ(view->actionType(), ZYRLoginActionTypeSignIn) << "not before the flip ends";
    EXPECT_EQ(view->signUpButton()->currentTitle(), ui::localizedString("login_button_signup"));
    // A second switch while the first runs changes nothing.
    view->signUpButtonAction();
    step(0.1);
    EXPECT_EQ(view->actionType(), ZYRLoginActionTypeSignUp);
    EXPECT_EQ(view->signUpButton()->currentTitle(), ui::localizedString("login_button_login"));
    // If the second switch had been queued instead of ignored, it would have run by now and
    // brought the sign-in side back.
    settle();
    EXPECT_EQ(view->actionType(), ZYRLoginActionTypeSignUp);
    EXPECT_FALSE(view->signUpScrollView()->isHidden());
    // And back.
    view->signUpButtonAction();
    settle();
    EXPECT_EQ(view->actionType(), ZYRLoginActionTypeSignIn);
    EXPECT_FALSE(view->loginScrollView()->isHidden());
    EXPECT_TRUE(view->signUpScrollView()->isHidden());
}

TEST_F(LoginViewTest, TheReturnKeyChecksEachFieldAndMovesOn) {
    useScreen(ui::ScreenType::IPhone6);
    ASSERT_TRUE(makeView());
    // Sign-in: an empty password is told and nothing is sent.
    typeInto(view->emailTextField(), "pilot@zyr.example");
    // A well-formed e-mail passes, so the return key moves on to the password and currentTextField
    // follows the focus.
    pressReturn();
    EXPECT_FALSE(alert());
    EXPECT_TRUE(view->passwordTextField()->isFirstResponder());
    EXPECT_EQ(view->currentTextField(), view->passwordTextField());
    // On the empty password the return key raises the alert and keeps the focus, so the user can
    // type on without touching the field again.
    pressReturn();
    EXPECT_EQ(alertTitle(), ui::localizedString("register_alertEmptyPasswordMsg"));
    EXPECT_TRUE(view->passwordTextField()->isFirstResponder());
    EXPECT_TRUE(account.logins.empty());
    pressAlertButton();
    type("secret12");
    pressReturn();
    // From the last field of the side the return key ends editing and sends the form, as the
    // button would.
    EXPECT_FALSE(view->passwordTextField()->isFirstResponder());
    ASSERT_EQ(account.logins.size(), 1u);
    EXPECT_EQ(account.logins[0].email, "pilot@zyr.example");
    EXPECT_EQ(account.logins[0].password, "secret12");
    // Ends the request as cancelled, which leaves no alert behind and unlocks the form for the
    // flip that follows.
    account.answerLogin(0, false, kCancelled, std::nullopt);
    step(0.01);

    // Sign-up: a badly formed e-mail is emptied, the focus stays, the sign-in e-mail is untouched.
    view->signUpButtonAction();
    settle();
    // Set after the flip, which would have emptied it. It is there to show that a rejected sign-up
    // e-mail clears its own field and not the one on the other side.
    view->emailTextField()->setText("pilot@zyr.example");
    typeInto(view->signUpEmailTextField(), "pilot@mail.zyr.example");
    pressReturn();
    EXPECT_EQ(alertTitle(), ui::localizedString("register_alertNotValidEmailMsg"));
    EXPECT_EQ(view->signUpEmailTextField()->text(), "");
    EXPECT_TRUE(view->signUpEmailTextField()->isFirstResponder());
    EXPECT_EQ(view->emailTextField()->text(), "pilot@zyr.example");
    pressAlertButton();
    // The text goes straight into the emptied field, because the focus never left it.
    type("new@zyr.example");
    pressReturn();
    EXPECT_TRUE(view->signUpPasswordTextField()->isFirstResponder());
    type("secret12");
    pressReturn();
    EXPECT_TRUE(view->confirmPasswordTextField()->isFirstResponder());
    type("secret12");
    pressReturn();
    EXPECT_FALSE(view->confirmPasswordTextField()->isFirstResponder());
    // The whole chain of e-mail, password and confirmation ran on the return key alone and sent
    // one request.
    ASSERT_EQ(account.signUps.size(), 1u);
    EXPECT_EQ(account.signUps[0].email, "new@zyr.example");

    // A tap outside the fields ends editing.
    view->signUpPasswordTextField()->becomeFirstResponder();
    // The point lies in the corner of the window, away from the fields.
    tap({5, 5});
    EXPECT_FALSE(view->signUpPasswordTextField()->isFirstResponder());
}

TEST_F(LoginViewTest, ANewAlertTakesThePlaceOfTheOneShown) {
    useScreen(ui::ScreenType::IPhone6);
    ASSERT_TRUE(makeView());
    view->loginButtonAction();
    // Holding on to the first alert keeps it alive, so it can still be compared and asked about
    // its visibility once the second has replaced it.
    auto first = alert();
    ASSERT_TRUE(first);
    fillSignIn("pilot@zyr.example", "x");
    // The action is called directly, so the alert that is still showing doesn't stand in the way
    // of the request.
    view->loginButtonAction();
    account.answerLogin(0, false, std::nullopt, 305);
    step(0.01);
    EXPECT_NE(alert(), first);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(alertTitle(), ui::localizedString("login_failed_password"));
}

TEST_F(LoginViewTest, CompactButtonsFlipToTheirSideAndFadeTheDetailIn) {
    useScreen(ui::ScreenType::IPhone5);
    ASSERT_TRUE(makeView());
    // At the start the compact layout shows only its two entry buttons; the form and the bottom
    // bar are hidden.
    EXPECT_TRUE(view->ip5_detailView()->isHidden());
    EXPECT_TRUE(view->ip5_bottomCenterView()->isHidden());
    tap(*view->ip5_signupButton());
    EXPECT_FALSE(view->ip5_detailView()->isHidden());
    EXPECT_FALSE(view->ip5_bottomCenterView()->isHidden());
    // Right after the tap the form is there but not yet opaque, which shows that it fades in and
    // doesn't just appear.
    EXPECT_LT(view->ip5_detailView()->alpha(), 1);
    settle();
    EXPECT_EQ(view->ip5_detailView()->alpha(), 1);
    EXPECT_EQ(view->ip5_bottomCenterView()->alpha(), 1);
    EXPECT_EQ(view->actionType(), ZYRLoginActionTypeSignUp);
    writeScreenshot("login-compact-signup");
    // Already on the sign-up side: no flip.
    view->ip5_toSignupButtonAction();
    // The compact buttons name a side and flip only when the view is on the other one, whereas
    // signUpButton switches from whichever side is showing.
    settle();
    EXPECT_EQ(view->actionType(), ZYRLoginActionTypeSignUp);
    view->ip5_toLoginButtonAction();
    settle();
    EXPECT_EQ(view->actionType(), ZYRLoginActionTypeSignIn);
    EXPECT_FALSE(view->loginScrollView()->isHidden());
    // The side switch in the bottom bar works there too.
    tap(*view->signUpButton());
    settle();
    EXPECT_EQ(view->actionType(), ZYRLoginActionTypeSignUp);
}

TEST_F(LoginViewTest, TheDelegateHearsOnALaterTurnOnlyWhileTheViewExists) {
    useScreen(ui::ScreenType::IPhone6);
    ASSERT_TRUE(makeView());
    tap(*view->forgotpasswordButton());
    // This message reaches the delegate within the tap itself. The statuses below are held back
    // until a later turn.
    EXPECT_EQ(listener->forgot, 1);
    view->cancelButtonAction();
    EXPECT_TRUE(listener->statuses.empty());
    step(0.01);
    EXPECT_EQ(listener->statuses, std::vector<int>{1});

    // Gone before the turn: nothing; its requests are cancelled and its alert dismissed.
    fillSignIn("pilot@zyr.example", "secret12");
    view->loginButtonAction();
    // The sign-in request keeps running through the flip, so the view now gets one request on each
    // side.
    view->signUpButtonAction();
    settle();
    fillSignUp("pilot@zyr.example", "secret12", "secret12");
    view->scrollViewSignUpButtonAction();
    ASSERT_EQ(account.signUps.size(), 1u);
    // With the e-mail emptied the next attempt fails its check and raises an alert while the
    // sign-up request is still out. That makes two requests and an alert for the view to clean up.
    view->signUpEmailTextField()->setText("");
    view->scrollViewSignUpButtonAction();
    ASSERT_TRUE(alert());
    view->cancelButtonAction();
    // One press of cancel ends the requests of both sides, not only that of the side showing.
    EXPECT_EQ(account.logins[0].task->cancels, 1);
    EXPECT_EQ(account.signUps[0].task->cancels, 1);
    // The window and the fixture each hold the view, so both must let go before it is destroyed.
    // That happens before the turn posted by cancel could run.
    view->removeFromSuperview();
    view.reset();
    step(0.5);
    // The single 1 is the one from the first cancel; the second never arrives, because its view
    // has gone.
    EXPECT_EQ(listener->statuses, std::vector<int>{1});
    EXPECT_FALSE(alert());

    // A view gone with requests running cancels them.
    ASSERT_TRUE(makeView());
    fillSignIn("pilot@zyr.example", "secret12");
    view->loginButtonAction();
    ASSERT_EQ(account.logins.size(), 2u);
    view->removeFromSuperview();
    view.reset();
    // Read without a step in between: the cancel happens while the view is being destroyed, not on
    // a later turn.
    EXPECT_EQ(account.logins[1].task->cancels, 1);
    // The -999 posted by that cancel arrives during this step and finds no view, so it must pass
    // without alert, message or crash.
    step(0.1);
    EXPECT_FALSE(alert());
    EXPECT_EQ(listener->statuses, std::vector<int>{1});
}

}  // namespace loginviewtests
