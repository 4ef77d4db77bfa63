// The sign-in view's two sides: the sign-in side on the iPhone 6 class with
// an e-mail and a password typed (docs/login-signin.png), and the compact
// layout's sign-up side on the iPhone 5 class (docs/login-signup.png).
// scripts/pictures.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "community/account/ZYRLoginView.h"
#include "ZYRWidget/AdvanceTextField.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace loginviewgallery {

class LoginViewGallery : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        UIDeviceZYRUIKit::resetCaches();
    }
    void TearDown() override {
        view.reset();
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    void open(ui::ScreenType type) {
        setScreenType(type);
        UIDeviceZYRUIKit::resetCaches();
        view = ZYRView::create<ZYRLoginView>();
        ASSERT_TRUE(view);
        view->setFrame(window().bounds());
        showView(view);
        settle();
    }
    std::shared_ptr<ZYRLoginView> view;
};

TEST_F(LoginViewGallery, SignInSide) {
    open(ui::ScreenType::IPhone6);
    view->emailTextField()->setText("pilot@zyr.example");
    view->passwordTextField()->setText("secret12");
    layout();
    writeGalleryPicture(*render(), "login-signin.png", "ZYR_LOGIN_SIGNIN_OUT");
}

TEST_F(LoginViewGallery, CompactSignUpSide) {
    open(ui::ScreenType::IPhone5);
    view->ip5_toSignupButtonAction();
    settle();
    view->signUpEmailTextField()->setText("new.pilot@zyr.example");
    view->signUpPasswordTextField()->setText("secret12");
    layout();
    writeGalleryPicture(*render(), "login-signup.png", "ZYR_LOGIN_SIGNUP_OUT");
}

}  // namespace loginviewgallery
