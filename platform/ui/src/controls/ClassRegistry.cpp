#include "ui/ClassRegistry.h"

#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/CollectionView.h"
#include "ui/CollectionViewCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/PageControl.h"
#include "ui/ProgressView.h"
#include "ui/ScrollView.h"
#include "ui/SegmentedControl.h"
#include "ui/Slider.h"
#include "ui/Switch.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/View.h"

namespace ui {

ClassRegistry& ClassRegistry::shared() {
    static ClassRegistry r;
    return r;
}

ClassRegistry::ClassRegistry() {
    // The layer's own classes, under their names and the platform's.
    auto both = [this](const std::string& name, Factory f) {
        factories_[name] = f;
        factories_["UI" + name] = f;
    };
    both("View", [] { return std::make_shared<View>(); });
    both("Control", [] { return std::make_shared<Control>(); });
    both("Label", [] { return std::make_shared<Label>(); });
    both("Button", [] { return std::make_shared<Button>(); });
    both("ImageView", [] { return std::make_shared<ImageView>(); });
    both("TextField", [] { return std::make_shared<TextField>(); });
    both("TextView", [] { return std::make_shared<TextView>(); });
    both("Slider", [] { return std::make_shared<Slider>(); });
    both("Switch", [] { return std::make_shared<Switch>(); });
    both("SegmentedControl", [] { return std::make_shared<SegmentedControl>(); });
    both("ActivityIndicatorView", [] { return std::make_shared<ActivityIndicatorView>(); });
    both("ProgressView", [] { return std::make_shared<ProgressView>(); });
    both("PageControl", [] { return std::make_shared<PageControl>(); });
    both("ScrollView", [] { return std::make_shared<ScrollView>(); });
    both("TableView", [] { return std::make_shared<TableView>(); });
    both("TableViewCell", [] { return std::make_shared<TableViewCell>(); });
    both("CollectionView", [] { return std::make_shared<CollectionView>(std::make_shared<CollectionViewFlowLayout>()); });
    both("CollectionViewCell", [] { return std::make_shared<CollectionViewCell>(); });
    both("CollectionReusableView", [] { return std::make_shared<CollectionReusableView>(); });
}

void ClassRegistry::registerClass(const std::string& name, Factory factory) {
    if (factory) factories_[name] = std::move(factory);
    else factories_.erase(name);
}

bool ClassRegistry::contains(const std::string& name) const { return factories_.count(name) != 0; }

std::shared_ptr<View> ClassRegistry::create(const std::string& name) const {
    auto it = factories_.find(name);
    if (it == factories_.end()) return nullptr;
    return it->second();
}

std::vector<std::string> ClassRegistry::names() const {
    std::vector<std::string> v;
    for (auto& [k, f] : factories_) v.push_back(k);
    return v;
}

}  // namespace ui
