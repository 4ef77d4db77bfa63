#include "camera/advanced/ZYRCameraAdvancedView.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/PropertyList.h"

std::vector<ZYRCameraSettingObjectPtr> ZYRCameraAdvancedMoreObjects() {
    std::vector<ZYRCameraSettingObjectPtr> out;
    const std::string path = fnd::bundle::pathForResource(kZYRCameraAdvancedSettingResource, "plist");
    auto root = path.empty() ? std::nullopt : fnd::plist::readFile(path);
    if (!root || !root->isDictionary()) {
        fnd::consoleLog("ZYRCameraAdvancedView: %@.plist missing or damaged", kZYRCameraAdvancedSettingResource);
        return out;
    }
    for (const fnd::Value& item : (*root)["more"].array()) {
        if (!item.isDictionary()) continue;
        auto setting = std::make_shared<ZYRCameraSettingObject>(item);
        if (!setting->name().empty()) out.push_back(std::move(setting));
    }
    return out;
}

void ZYRCameraAdvancedView::viewDidInit() {
    ZYRFPVMutexView::viewDidInit();
    moreObject_ = ZYRCameraAdvancedMoreObjects();
    setCameraControlElement(kZYRCameraControlElementAdvanced);
    setExpandedElement(kZYRExpandedElementAdvanced);
}

void ZYRCameraAdvancedView::setIsShow(bool show, bool animated) {
    if (show == isShow()) return;
    ZYRFPVMutexView::setIsShow(show, animated);
    ::setHidden(*this, !show, animated ? 0.3 : 0.0, ZYRPopTransitionLeft, nullptr);
}

void ZYRCameraAdvancedView::setIsExpanded(bool expanded, bool animated) {
    if (expanded == isExpanded()) return;
    ZYRFPVMutexView::setIsExpanded(expanded, animated);
}
