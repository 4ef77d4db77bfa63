#pragma once
// The strip of camera-setting icons on the attitude panel: one icon per
// parameter name, the picture of the parameter's current value from
// "ZYRCameraSettings.plist" (read once, on the first setNeedDisplayParams).
// Four columns in 90 % of the width, rows of half the height. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRView.h"
#include "camera/settings/ZYRCameraSettingObject.h"
#include "fnd/Value.h"

class ZYRCameraOsdView : public ZYRView {
public:
    ZYRCameraOsdView();
    explicit ZYRCameraOsdView(const ui::Rect& frame);
    std::string className() const override { return "ZYRCameraOsdView"; }

    // Rebuilds the icons: one per name the resource knows, placed by the
    // name's position in the list (an unknown name leaves its cell empty).
    void setNeedDisplayParams(const std::vector<std::string>& names);
    const std::vector<std::string>& needDisplayParams() const { return needDisplayParams_; }
    // A new device value of a shown parameter: its icon shows the value's
    // image when the current index changed. Nothing before the first
    // setNeedDisplayParams, for a name not shown or a value not in the list.
    void refreshOsdParam(const std::string& name, const fnd::Value& value);

    const std::vector<std::shared_ptr<ZYRImageView>>& paramIcons() const { return paramIcons_; }
    void setParamIcons(std::vector<std::shared_ptr<ZYRImageView>> icons) { paramIcons_ = std::move(icons); }
    // The icon of a shown name, or null.
    std::shared_ptr<ZYRImageView> iconForParam(const std::string& name) const;
    // The setting object of a name, or null (after the first load).
    ZYRCameraSettingObjectPtr settingForParam(const std::string& name) const;
    // How many times the resource was read (tests: only once).
    int resourceLoadCount() const { return resourceLoadCount_; }

private:
    void initDict();

    std::map<std::string, ZYRCameraSettingObjectPtr> osdObjectDict_;
    std::map<std::string, std::size_t> osdObjectNameMapDict_;
    std::vector<std::string> needDisplayParams_;
    std::vector<std::shared_ptr<ZYRImageView>> paramIcons_;
    int resourceLoadCount_ = 0;
};
