#pragma once
// The base of the settings panels opened from the top status bar: a card
// with a top bar (title, back and close buttons) and a stack of sub-views
// pushed and popped with a sliding title. Built with initWithDefaultNib
// (the subclass's layout carries the outlets below); starts hidden with
// alpha 0. Main thread only (the stack operations assert it): the main
// queue is the stack's only serialisation.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/View.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "flightkit/ZYRFPVMutexView.h"

class ZYROsdParamSettingView;

// A sub-view of a settings panel that takes part in its life; every method
// is optional (empty by default). The argument is the panel.
class ZYROsdParamSettingViewProtocol {
public:
    virtual ~ZYROsdParamSettingViewProtocol() = default;
    // The sub-view is handed its panel (keep it weakly).
    virtual void setTopSettingView(const std::shared_ptr<ZYROsdParamSettingView>& panel) { (void)panel; }
    virtual void viewWillShowByTopSettingView(ZYROsdParamSettingView& panel) { (void)panel; }
    virtual void viewWillHideByTopSettingView(ZYROsdParamSettingView& panel) { (void)panel; }
};

class ZYROsdParamSettingView : public ZYRFPVMutexView {
public:
    using ZYRFPVMutexView::ZYRFPVMutexView;
    std::string className() const override { return "ZYROsdParamSettingView"; }
    // Subclasses that add outlets call this first.
    void registerOutlets(ui::OutletRegistry& outlets) override;

    // Loads the layout (viewDidInit runs inside), then initView, then hidden.
    bool initWithDefaultNib(fnd::Error* error = nullptr) override;
    virtual void initView();

    // Shows a new sub-view with a new title; nothing when either is missing.
    // Virtual, like the pops: a panel may change its top bar as pages come and go.
    virtual void pushView(const std::shared_ptr<ui::View>& view, const std::optional<std::string>& title);
    virtual void popView();
    virtual void popToRootView();
    // Slides the title (only with a title label).
    void changeCurrentTitle(const std::string& title, bool back);
    void closeBtnAction();

    void setIsShow(bool show, bool animated) override;
    using ZYRFPVMutexView::setIsShow;

    // ---- Outlets and state
    const std::shared_ptr<ui::View>& topBarView() const { return topBarView_; }
    std::shared_ptr<ZYRLabel> topBarTitle() const { return topBarTitle_.lock(); }
    std::shared_ptr<ZYRButton> backButton() const { return backButton_.lock(); }
    std::shared_ptr<ZYRButton> closeButton() const { return closeButton_.lock(); }
    std::shared_ptr<ZYRImageView> backgroundView() const { return backgroundView_.lock(); }
    std::shared_ptr<ui::View> viewContainer() const { return viewContainer_.lock(); }
    std::shared_ptr<ui::View> rootView() const { return rootView_.lock(); }
    void setRootView(const std::shared_ptr<ui::View>& view) { rootView_ = view; }
    const std::shared_ptr<ui::View>& currentView() const { return currentView_; }
    void setCurrentView(std::shared_ptr<ui::View> view) { currentView_ = std::move(view); }
    const std::function<void()>& settingViewPopButtonAction() const { return settingViewPopButtonAction_; }
    void setSettingViewPopButtonAction(std::function<void()> action) { settingViewPopButtonAction_ = std::move(action); }
    // The sub-views below the current one and their titles, oldest first.
    const std::vector<std::shared_ptr<ui::View>>& viewStack() const { return viewStack_; }
    const std::vector<std::string>& titleStack() const { return titleStack_; }
    const std::shared_ptr<ZYRLabel>& topBarAnimationTitle() const { return topBarAnimationTitle_; }

protected:
    // Tell a sub-view (when it takes part) what is about to happen.
    void announceShow(const std::shared_ptr<ui::View>& view);
    void announceHide(const std::shared_ptr<ui::View>& view);
    void handPanel(const std::shared_ptr<ui::View>& view);

private:
    std::shared_ptr<ZYROsdParamSettingView> selfPanel();
    void popFinish();

    std::shared_ptr<ui::View> topBarView_;
    std::weak_ptr<ZYRLabel> topBarTitle_;
    std::weak_ptr<ZYRButton> backButton_, closeButton_;
    std::weak_ptr<ZYRImageView> backgroundView_;
    std::weak_ptr<ui::View> viewContainer_, rootView_;
    std::shared_ptr<ui::View> currentView_;
    std::function<void()> settingViewPopButtonAction_;
    std::vector<std::shared_ptr<ui::View>> viewStack_;
    std::vector<std::string> titleStack_;
    std::shared_ptr<ZYRLabel> topBarAnimationTitle_;
};
