#pragma once
// The storyboard segue with which a tab container swaps the page in its
// content area. It works on its source controller, which offers the page to
// show (destinationViewController, chosen by the source in prepareForSegue,
// not the segue's own destination), the page shown until now and the
// container view; the source keeps its own bookkeeping of the old page.

#include <memory>

#include "ui/Storyboard.h"

namespace ui {
class View;
class ViewController;
}  // namespace ui

class ZYRTabBarSegueSource {
public:
    virtual ~ZYRTabBarSegueSource() = default;
    virtual std::shared_ptr<ui::ViewController> destinationViewController() const = 0;
    virtual std::shared_ptr<ui::ViewController> oldViewController() const = 0;
    virtual std::shared_ptr<ui::View> container() const = 0;
};

class ZYRTabBarSegue : public ui::StoryboardSegue {
public:
    // Registers the class under "ZYRTabBarSegue" for storyboards.
    static void registerClass();
    void perform() override;
};
