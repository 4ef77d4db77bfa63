#pragma once
// View controllers: a view loaded on demand, appearance callbacks, child
// containment, modal presentation with animation.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fnd/NotificationCenter.h"
#include "ui/Event.h"
#include "ui/Geometry.h"

namespace ui {

class View;
class Window;
class NavigationController;
class NavigationItem;
class TabBarController;
class OutletRegistry;
class Storyboard;
class StoryboardSegue;
struct StoryboardScene;

// Interface-orientation masks: 2 portrait, 4 upside down, 8 landscape right,
// 16 landscape left.
inline constexpr int kOrientationMaskLandscape = 24;
inline constexpr int kOrientationMaskAllButUpsideDown = 30;

enum class ModalTransitionStyle { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2, PartialCurl = 3 };
enum class ModalPresentationStyle { FullScreen = 0, PageSheet = 1, FormSheet = 2, CurrentContext = 3,
                                    Custom = 4, OverFullScreen = 5, OverCurrentContext = 6, Popover = 7 };

class ViewController : public Responder {
public:
    ViewController();
    ~ViewController() override;
    std::shared_ptr<ViewController> self() {
        return std::static_pointer_cast<ViewController>(shared_from_this());
    }
    virtual std::string className() const { return "ViewController"; }

    // ---- View
    // Loads the view on first use (loadView, then viewDidLoad).
    const std::shared_ptr<View>& view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> v);
    void loadViewIfNeeded() { (void)view(); }
    // Default: the storyboard scene's views when the controller came from a
    // storyboard, else the layout resource named nibName() (this controller's
    // registerOutlets connected), else a plain view of the screen's bounds.
    virtual void loadView();
    // The layout resource loadView loads (exactly that name; empty: none).
    const std::string& nibName() const { return nibName_; }
    void setNibName(std::string name) { nibName_ = std::move(name); }
    // Outlets and actions the controller offers to its layout or scene.
    virtual void registerOutlets(OutletRegistry& registry) { (void)registry; }
    // Called when the layout of nibName() fails to load (the message is
    // logged first and the view is a plain one).
    virtual void nibFailedToLoad(const std::string& message) { (void)message; }
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // Runs on the main queue when kApplicationDidReceiveMemoryWarningNotification
    // is posted (from any thread), for every controller alive, shown or not.
    virtual void didReceiveMemoryWarning() {}
    // Appearance state: 0 disappeared, 1 appearing, 2 appeared, 3 disappearing.
    int appearanceState() const { return appearance_; }
    bool isVisible() const { return appearance_ == 2; }
    // Drives the appearance callbacks (containers and the window call these).
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    const std::string& title() const { return title_; }
    // Also the navigation item's title.
    void setTitle(std::string t);
    // What the navigation controller's bar shows for this controller (made on
    // first use, titled with title()).
    const std::shared_ptr<NavigationItem>& navigationItem();

    // ---- Children
    const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
    ViewController* parent() const { return parent_; }
    void addChild(const std::shared_ptr<ViewController>& child);
    void removeFromParent();
    virtual void willMoveToParent(ViewController* parent) { (void)parent; }
    virtual void didMoveToParent(ViewController* parent) { (void)parent; }
    // A container moves appearance callbacks to its children itself when true.
    virtual bool automaticallyForwardsAppearanceToChildren() const { return true; }
    // Swaps two children's views (both children of this, `from`'s view in a
    // superview): `to`'s view goes above `from`'s in its place (at `from`'s
    // frame when it has none), `animations` run as a block animation of
    // `duration` (a transition kind in `options` animates the swap itself),
    // and `from`'s view leaves when the animations and the whole duration are
    // over, then `completion` runs. Appearance callbacks follow when this
    // controller is on screen. Anything else completes with false at once.
    void transitionFromViewController(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, double duration, unsigned options,
                                      std::function<void()> animations, std::function<void(bool)> completion);

    // ---- Presentation
    void present(const std::shared_ptr<ViewController>& vc, bool animated, std::function<void()> completion = {});
    // Dismisses the controller this one presents, or this one when it presents none.
    virtual void dismiss(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    ViewController* presentingViewController() const { return presenting_; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle s) { transitionStyle_ = s; }
    ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle s) { presentationStyle_ = s; }
    // Size of a form sheet or page sheet on the pad (default 540 x 620,
    // clipped to the screen, centred); on phones both are full screen.
    Size preferredContentSize() const { return preferredSize_; }
    void setPreferredContentSize(Size s) { preferredSize_ = s; }
    // Duration of animated presentation and dismissal.
    static constexpr double kPresentationDuration = 0.35;

    // ---- Orientation
    // The interface orientations this controller allows (UIViewController
    // (OverrideRotate)): both landscapes unless a controller overrides it.
    virtual int overrideRotate() const { return kOrientationMaskLandscape; }
    virtual int supportedInterfaceOrientations() const { return overrideRotate(); }
    virtual bool shouldAutorotate() const { return true; }

    // ---- Storyboards (ui/Storyboard.h)
    // The storyboard this controller was made from (null when made in code).
    std::shared_ptr<Storyboard> storyboard() const { return storyboard_; }
    // Before a segue performs (embed relations: before viewDidLoad).
    virtual void prepareForSegue(StoryboardSegue& segue) { (void)segue; }
    virtual bool shouldPerformSegue(const std::string& identifier) { (void)identifier; return true; }
    // Performs the segue of that identifier of this controller's scene;
    // false when there is none (or shouldPerformSegue said no).
    bool performSegue(const std::string& identifier);

    // ---- Containers
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    Responder* nextResponder() const override;
    Window* responderWindow() const override;

protected:
    friend class Window;
    friend class NavigationController;
    friend class TabBarController;
    friend class Storyboard;
    void setAppearanceCallbacksForChildren(bool appearing, bool animated, bool begin);

private:
    std::shared_ptr<View> view_;
    std::string title_;
    std::shared_ptr<NavigationItem> navigationItem_;
    std::vector<std::shared_ptr<ViewController>> children_;
    ViewController* parent_ = nullptr;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    bool beingPresented_ = false, beingDismissed_ = false;
    bool loadingView_ = false;
    int appearance_ = 0;
    ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
    ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
    Size preferredSize_{540, 620};
    std::shared_ptr<View> dimmingView_;
    fnd::Observation memoryWarningToken_;
    std::string nibName_;
    std::shared_ptr<Storyboard> storyboard_;
    std::shared_ptr<const StoryboardScene> scene_;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace ui
