#pragma once
// The local album, least: a plain view with its top bar (home or back
// button, title) and the two button bars that the flight screen hides
// (edit and share, select), until the album subsystem. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "ui/Button.h"
#include "ui/View.h"

class ZYRAlbumViewController : public ZYRViewController {
public:
    using Action = std::function<void()>;

    ZYRAlbumViewController();
    std::string className() const override { return "ZYRAlbumViewController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;

    std::shared_ptr<ui::View> editButtonsView() const { return editButtonsView_.lock(); }
    std::shared_ptr<ui::View> shareSyncButtonsView() const { return shareSyncButtonsView_.lock(); }
    std::shared_ptr<ui::Button> homeButton() const { return homeButton_.lock(); }
    std::shared_ptr<ui::Button> backLabelButton() const { return backLabelButton_.lock(); }

    // Runs in place of the return to the user centre; the back-label button takes the home button's place.
    void setHomeButtonActionOverride(Action action);
    // Without an override: the user centre's way home (until the album subsystem, the owner's block).
    void setBackHomeAction(Action action) { backHomeAction_ = std::move(action); }
    void backButtonAction();

private:
    void setHomeButtonReplace();

    std::weak_ptr<ui::View> editButtonsView_;
    std::weak_ptr<ui::View> shareSyncButtonsView_;
    std::weak_ptr<ui::Button> homeButton_;
    std::weak_ptr<ui::Button> backLabelButton_;
    Action homeButtonActionOverride_;
    Action backHomeAction_;
};
