/*
 * Creates views, view controllers and segues from their class names through three tables of
 * factories. The constructor fills the view and controller tables with the built-in classes, and
 * later registrations add to them, replace an entry or, with an empty factory, remove one. Looking
 * up an unknown name gives null, or View's own table when layout properties are asked for.
 */
#include "ui/ClassRegistry.h"

#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/CollectionView.h"
#include "ui/CollectionViewCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/PageControl.h"
#include "ui/PickerView.h"
#include "ui/PlayerView.h"
#include "ui/ProgressView.h"
#include "ui/ScrollView.h"
#include "ui/ScrollingLabel.h"
#include "ui/SegmentedControl.h"
#include "ui/Slider.h"
#include "ui/Switch.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/Storyboard.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/VisualEffectView.h"

namespace ui {

// The first call runs the constructor, so the built-in names are in place before anyone can look
// one up or replace it.
ClassRegistry& ClassRegistry::shared() {
    static ClassRegistry r;
    return r;
}

ClassRegistry::ClassRegistry() {
    // The layer's own classes, under their names and the platform's.
    auto both = [this]<class T>(const std::string& name, T*) {
        registerClass<T>(name);
        registerClass<T>("UI" + name);
    };
    // The null pointers only let the lambda deduce T; nothing reads them. This call registers
    // "View" and "UIView".
    both("View", static_cast<View*>(nullptr));
    both("Control", static_cast<Control*>(nullptr));
    both("Label", static_cast<Label*>(nullptr));
    both("ScrollingLabel", static_cast<ScrollingLabel*>(nullptr));
    both("Button", static_cast<Button*>(nullptr));
    both("ImageView", static_cast<ImageView*>(nullptr));
    both("TextField", static_cast<TextField*>(nullptr));
    both("TextView", static_cast<TextView*>(nullptr));
    both("Slider", static_cast<Slider*>(nullptr));
    both("Switch", static_cast<Switch*>(nullptr));
    both("SegmentedControl", static_cast<SegmentedControl*>(nullptr));
    both("ActivityIndicatorView", static_cast<ActivityIndicatorView*>(nullptr));
    both("ProgressView", static_cast<ProgressView*>(nullptr));
    both("PageControl", static_cast<PageControl*>(nullptr));
    both("PickerView", static_cast<PickerView*>(nullptr));
    both("ScrollView", static_cast<ScrollView*>(nullptr));
    both("TableView", static_cast<TableView*>(nullptr));
    both("TableViewCell", static_cast<TableViewCell*>(nullptr));
    // A collection view is constructed with a layout, so it needs a factory of its own. Each call
    // makes a new flow layout, so no two views created here share one.
    for (const char* name : {"CollectionView", "UICollectionView"})
        registerClass<CollectionView>(name, [] { return std::make_shared<CollectionView>(std::make_shared<CollectionViewFlowLayout>()); });
    both("CollectionViewCell", static_cast<CollectionViewCell*>(nullptr));
    both("CollectionReusableView", static_cast<CollectionReusableView*>(nullptr));
    // Registered under the bare name only; there is no "UI" twin.
    registerClass<PlayerView>("PlayerView");
    both("VisualEffectView", static_cast<VisualEffectView*>(nullptr));
    registerControllerClass<ViewController>("ViewController");
    registerControllerClass<ViewController>("UIViewController");
}

// An empty factory erases the name instead of being stored, which is why createController can call
// whatever it finds without checking it.
void ClassRegistry::registerControllerClass(const std::string& name, ControllerFactory factory) {
    if (factory) controllers_[name] = std::move(factory);
    else controllers_.erase(name);
}

std::shared_ptr<ViewController> ClassRegistry::createController(const std::string& name) const {
    auto it = controllers_.find(name);
    return it == controllers_.end() ? nullptr : it->second();
}

// The same rule as for controllers: an empty factory removes the entry, so stored ones can be
// called.
void ClassRegistry::registerSegueClass(const std::string& name, SegueFactory factory) {
    if (factory) segues_[name] = std::move(factory);
    else segues_.erase(name);
}

std::shared_ptr<StoryboardSegue> ClassRegistry::createSegue(const std::string& name) const {
    auto it = segues_.find(name);
    return it == segues_.end() ? nullptr : it->second();
}

// The entry is replaced whole. Registering a name again without properties therefore puts View's
// table in place of one given earlier, and the stored function can be called in either case.
void ClassRegistry::registerClass(const std::string& name, Factory factory, Properties properties) {
    if (factory) factories_[name] = Entry{std::move(factory), properties ? properties : &View::layoutProperties};
    else factories_.erase(name);
}

bool ClassRegistry::contains(const std::string& name) const { return factories_.count(name) != 0; }

// The factory runs on each call; an unknown name gives null, so callers must check.
std::shared_ptr<View> ClassRegistry::create(const std::string& name) const {
    auto it = factories_.find(name);
    if (it == factories_.end()) return nullptr;
    return it->second.factory();
}

// An unknown name still yields a usable table, the one with the properties View defines.
const LayoutPropertyTable& ClassRegistry::properties(const std::string& name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? View::layoutProperties() : it->second.properties();
}

// Lists view classes only; names of controllers and segues live in the other tables.
std::vector<std::string> ClassRegistry::names() const {
    std::vector<std::string> v;
    for (auto& [k, f] : factories_) v.push_back(k);
    return v;
}

}  // namespace ui
