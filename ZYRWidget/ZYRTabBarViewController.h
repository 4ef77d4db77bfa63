#pragma once
// The base class of the pages a tab container (the user centre) swaps in
// its content area with ZYRTabBarSegue.

#include <memory>

#include "ZYRWidget/ZYRViewController.h"

// The user centre hides the status bar on phones while it is up; the album's
// preview posts the same names on the pad when its bars leave and come back.
inline constexpr const char* kZYRUserCenterStatusBarHiddenNotification = "ZYRUserCenterStatusBarHiddenNotificationName";
inline constexpr const char* kZYRUserCenterStatusBarShownNotification = "ZYRUserCenterStatusBarShownNotificationName";

class ZYRTabBarViewController : public ZYRViewController {
public:
    std::string className() const override { return "ZYRTabBarViewController"; }
    // The container that shows this page (the user centre), held weakly.
    std::shared_ptr<ui::ViewController> userCenterController() const { return userCenterController_.lock(); }
    void setUserCenterController(std::weak_ptr<ui::ViewController> c) { userCenterController_ = std::move(c); }
    // Just before the page is taken out of its container: pages stop their work here.
    virtual void controllerWillRemoved() {}
    // A page with a navigation bar of its own (its own back button): the
    // container hides its back button while the page shows.
    virtual bool hasOwnNavigationBar() const { return false; }

private:
    std::weak_ptr<ui::ViewController> userCenterController_;
};
