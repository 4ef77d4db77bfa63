/*
 * Builds a row-by-row strip of setting icons from a list of parameter names and keeps their
 * pictures in step with new values. The property list is loaded into a dictionary of setting
 * objects by name; setNeedDisplayParams then looks up each name there, places an icon and records
 * its index. refreshOsdParam goes back through the same two maps, so it has an effect only after
 * setNeedDisplayParams. The setting objects outlive a rebuild, so new icons start from the values
 * last stored in them.
 */
#include "camera/bar/ZYRCameraOsdView.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "fnd/ThreadCheck.h"
#include "ui/Image.h"

namespace {
constexpr const char* kCameraSettingsResource = "ZYRCameraSettings";
// The phone's icon size; the pad keeps the image's own.
constexpr ui::Size kOsdIconPhoneSize{15, 11};
}  // namespace

ZYRCameraOsdView::ZYRCameraOsdView() = default;
ZYRCameraOsdView::ZYRCameraOsdView(const ui::Rect& frame) : ZYRView(frame) {}

void ZYRCameraOsdView::initDict() {
    // The guard tests the dictionary, not a flag, so a load that yields no settings is tried again
    // on the next setNeedDisplayParams.
    if (!osdObjectDict_.empty()) return;
    ++resourceLoadCount_;
    const std::string path = fnd::bundle::pathForResource(kCameraSettingsResource, "plist");
    auto root = path.empty() ? std::nullopt : fnd::plist::readFile(path);
    if (!root) {
        fnd::consoleLog("ZYRCameraOsdView: %@.plist missing or damaged", kCameraSettingsResource);
        return;
    }
    for (const fnd::Value& item : (*root)["menuViewArray"].array()) {
        if (!item.isDictionary()) continue;
        auto setting = std::make_shared<ZYRCameraSettingObject>(item);
        // Items without a name are skipped, and a later item replaces an earlier one of the same
        // name.
        if (!setting->name().empty()) osdObjectDict_[setting->name()] = setting;
    }
}

void ZYRCameraOsdView::setNeedDisplayParams(const std::vector<std::string>& names) {
    ZYR_ASSERT_MAIN_THREAD();
    initDict();
    needDisplayParams_ = names;
    osdObjectNameMapDict_.clear();
    const ui::Size size = bounds().size;
    const bool pad = UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad;
    std::vector<std::shared_ptr<ZYRImageView>> icons;
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto setting = settingForParam(names[i]);
        if (!setting) continue;  // its cell stays empty
        auto icon = std::make_shared<ZYRImageView>(ui::Image::named(setting->curValueName()));
        if (!pad) {
            icon->setFrame({0, 0, kOsdIconPhoneSize.width, kOsdIconPhoneSize.height});
        } else {
            icon->sizeToFit();
        }
        icon->setContentMode(ui::ContentMode::ScaleAspectFit);
        // In a 400 x 60 view the sixth name (i = 5) falls in column 1, row 1: x = 20 + 90 * 1.5 =
        // 155, y = 30 * 1.5 = 45. The centres are worked out here from the current bounds, so a
        // later resize does not move them.
        icon->setCenter({0.05 * size.width + 0.225 * size.width * (static_cast<double>(i % 4) + 0.5),
                         0.5 * size.height * (static_cast<double>(i / 4) + 0.5)});
        // This is the index into the icons, not into the names: with an unknown second name, the
        // third name sits in cell 2 but has index 1.
        osdObjectNameMapDict_[names[i]] = icons.size();
        icons.push_back(icon);
    }
    for (auto& old : paramIcons_) old->removeFromSuperview();
    paramIcons_ = std::move(icons);
    for (auto& icon : paramIcons_) addSubview(icon);
}

void ZYRCameraOsdView::refreshOsdParam(const std::string& name, const fnd::Value& value) {
    ZYR_ASSERT_MAIN_THREAD();
    auto setting = settingForParam(name);
    auto index = osdObjectNameMapDict_.find(name);
    // The range check matters because setParamIcons can replace the icons without touching the
    // index map.
    if (!setting || index == osdObjectNameMapDict_.end() || index->second >= paramIcons_.size()) return;
    const unsigned before = setting->curValue();
    setting->setCurValueWithNumber(value);
    if (setting->curValue() == before) return;
    paramIcons_[index->second]->setImage(ui::Image::named(setting->curValueName()));
}

std::shared_ptr<ZYRImageView> ZYRCameraOsdView::iconForParam(const std::string& name) const {
    auto index = osdObjectNameMapDict_.find(name);
    if (index == osdObjectNameMapDict_.end() || index->second >= paramIcons_.size()) return nullptr;
    return paramIcons_[index->second];
}

ZYRCameraSettingObjectPtr ZYRCameraOsdView::settingForParam(const std::string& name) const {
    auto it = osdObjectDict_.find(name);
    return it == osdObjectDict_.end() ? nullptr : it->second;
}
