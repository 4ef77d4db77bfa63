#pragma once
// A stack of controllers, the top one's view filling the container (under
// the navigation bar while the bar is shown); pushes and pops slide
// horizontally. The bar shows the top controller's navigation item, with a
// back button that pops for a pushed controller. The bar is hidden until
// setNavigationBarHidden(false).

#include <functional>
#include <memory>
#include <vector>

#include "ui/ViewController.h"

namespace ui {

class NavigationBar;
class NavigationController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void navigationControllerWillShow(NavigationController&, ViewController&, bool animated) { (void)animated; }
    virtual void navigationControllerDidShow(NavigationController&, ViewController&, bool animated) { (void)animated; }
};

class NavigationController : public ViewController {
public:
    NavigationController() = default;
    static std::shared_ptr<NavigationController> withRoot(const std::shared_ptr<ViewController>& root);
    std::string className() const override { return "NavigationController"; }

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return children(); }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated);
    std::shared_ptr<ViewController> topViewController() const;
    void pushViewController(const std::shared_ptr<ViewController>& vc, bool animated);
    std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* vc, bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    bool isNavigationBarHidden() const { return barHidden_; }
    // Animated: the bar slides in or out over kBarDuration.
    void setNavigationBarHidden(bool h, bool animated);
    // The bar (made on first use).
    const std::shared_ptr<NavigationBar>& navigationBar();
    // Where the top controller's view goes: the bounds under the bar when shown.
    Rect contentFrame();
    static constexpr double kBarDuration = 0.2;
    void setDelegate(std::weak_ptr<NavigationControllerDelegate> d) { delegate_ = std::move(d); }
    static constexpr double kPushDuration = 0.35;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool automaticallyForwardsAppearanceToChildren() const override { return false; }

private:
    void show(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
              bool animated, bool forward, std::function<void()> done);
    // The bar shows the top controller's item; the bar and the top view take their frames.
    void updateBar();
    void layoutBarAndTop();
    bool barHidden_ = true;
    std::shared_ptr<NavigationBar> bar_;
    bool transitioning_ = false;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
};

class TabBarController : public ViewController {
public:
    std::string className() const override { return "TabBarController"; }
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return children(); }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated = false);
    std::size_t selectedIndex() const { return selected_; }
    void setSelectedIndex(std::size_t index);
    std::shared_ptr<ViewController> selectedViewController() const;
    void setSelectedViewController(const ViewController* vc);
    // Height of the (plain) tab bar; 0 when hidden.
    double tabBarHeight() const { return barHidden_ ? 0 : 49; }
    void setTabBarHidden(bool h);
    std::function<void(std::size_t)> onSelect;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool automaticallyForwardsAppearanceToChildren() const override { return false; }

private:
    void layoutSelected();
    std::size_t selected_ = 0;
    bool barHidden_ = true;
};

}  // namespace ui
