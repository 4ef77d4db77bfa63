/*
 * Swaps the page shown inside a tab container. perform() asks the source controller for the new
 * page, the old page and the container view, takes the old page out and then puts the new one in.
 * The parent and child calls keep the order that view controller containment expects, ending with
 * didMoveToParent().
 */
#include "ZYRWidget/ZYRTabBarSegue.h"

#include "ZYRWidget/ZYRTabBarViewController.h"
#include "fnd/Console.h"
#include "ui/ClassRegistry.h"
#include "ui/View.h"
#include "ui/ViewController.h"

void ZYRTabBarSegue::registerClass() { ui::ClassRegistry::shared().registerSegueClass<ZYRTabBarSegue>("ZYRTabBarSegue"); }

void ZYRTabBarSegue::perform() {
    auto sourceVC = sourceViewController();
    auto* source = dynamic_cast<ZYRTabBarSegueSource*>(sourceVC.get());
    if (!source) {
        fnd::consoleLog("ZYRTabBarSegue %@: the source %@ is not a tab container", identifier(),
                        sourceVC ? sourceVC->className() : std::string("(none)"));
        return;
    }
    auto page = source->destinationViewController();
    auto old = source->oldViewController();
    auto container = source->container();
    // Checked before the old page is touched, so it stays in place when there is nothing to show.
    if (!page || !container) return;
    if (old == page) return;  // already shown
    if (old) {
        if (auto tab = std::dynamic_pointer_cast<ZYRTabBarViewController>(old)) tab->controllerWillRemoved();
        old->willMoveToParent(nullptr);
        // Asking view() of a page that has not loaded would load it just to remove it.
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        old->removeFromParent();
    }
    auto& v = page->view();
    v->setFrame(container->bounds());
    v->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    if (auto tab = std::dynamic_pointer_cast<ZYRTabBarViewController>(page)) tab->setUserCenterController(sourceVC);
    sourceVC->addChild(page);
    container->addSubview(v);
    page->didMoveToParent(sourceVC.get());
}
