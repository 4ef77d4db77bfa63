#pragma once
// The "more" settings of "ZYRCameraAdvancedSettingDict.plist" with one value
// view each, as the advanced panel and the FN panel both hold them: the views
// by name, the camera's values taken in, and a touched value turned into
// what the owner's delegate gets. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/advanced/ZYRCameraAdvancedMoreExtraPhotoStyleView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraWhiteBalanceView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreView.h"
#include "camera/settings/ZYRCameraSettingObject.h"
#include "fnd/Value.h"
#include "protocol/commands/ZYRCameraRecords.h"

// The white-balance mode of the custom temperature and its default (6000 K).
inline constexpr std::uint8_t kZYRWhiteBalanceCustomMode = 6;
inline constexpr std::uint8_t kZYRWhiteBalanceCustomDefault = 60;

// What a touched value asks the camera for.
struct ZYRCameraMoreChoice {
    std::optional<CameraWhiteBalance> whiteBalance;  // set for the white-balance view
    std::string name;                                // otherwise the parameter
    fnd::Value number;
};

class ZYRCameraMoreExtraSet {
public:
    struct Owner {
        std::weak_ptr<ZYRCameraAdvancedMoreExtraViewDelegate> extra;
        std::weak_ptr<ZYRCameraAdvancedMoreExtraWhiteBalanceViewDelegate> whiteBalance;
        std::weak_ptr<ZYRCameraAdvancedMoreExtraPhotoStyleViewDelegate> photoStyle;
    };
    // One setting and one hidden view per dictionary of "more", added to
    // `container`; the digital filter gets the picture grid when asked.
    void build(const fnd::Value& root, const Owner& owner, ui::View* container, bool filterAsPictures);

    const std::vector<ZYRCameraSettingObjectPtr>& objects() const { return objects_; }
    const std::vector<std::shared_ptr<ZYRCameraAdvancedMoreExtraView>>& views() const { return views_; }
    ZYRCameraSettingObjectPtr object(const std::string& name) const;
    std::shared_ptr<ZYRCameraAdvancedMoreExtraView> view(const std::string& name) const;
    std::shared_ptr<ZYRCameraAdvancedMoreExtraWhiteBalanceView> whiteBalanceView() const;
    std::shared_ptr<ZYRCameraAdvancedMoreExtraPhotoStyleView> photoStyleView() const;
    std::shared_ptr<ZYRCameraAdvancedMoreExtraView> current() const { return current_.lock(); }
    // Row i's view fades in in place of the current one (animated or at once).
    void showRow(unsigned row, bool animated);

    // The camera's value; true when the index changed (the view's mark then follows).
    bool updateParam(const std::string& name, const fnd::Value& number);
    // The mode byte as above; the custom page's temperature follows only a changed mode.
    bool updateWhiteBalance(const CameraWhiteBalance& wb);
    // Video standard: 0 the first format group, any other the second; false when unchanged.
    bool setNTSCPALType(int type);
    int ntscPalType() const { return ntscPalType_; }
    // A touched value: none without an object or past its list.
    std::optional<ZYRCameraMoreChoice> choice(const ZYRCameraAdvancedMoreExtraView& from,
                                              const ZYRCameraSettingObjectPtr& object, unsigned index) const;

private:
    std::vector<ZYRCameraSettingObjectPtr> objects_;
    std::map<std::string, ZYRCameraSettingObjectPtr> mapped_;
    std::vector<std::shared_ptr<ZYRCameraAdvancedMoreExtraView>> views_;
    std::map<std::string, std::shared_ptr<ZYRCameraAdvancedMoreExtraView>> viewDict_;
    std::weak_ptr<ZYRCameraAdvancedMoreExtraView> current_;
    int ntscPalType_ = -1;
};

// The owner side of the value views, shared by both panels: a touched value,
// the custom temperature and the picture-style steppers become the owner's
// two messages; the camera's style values and video standard go to the views.
class ZYRCameraMoreExtraOwner : public ZYRCameraAdvancedMoreExtraViewDelegate,
                                public ZYRCameraAdvancedMoreExtraWhiteBalanceViewDelegate,
                                public ZYRCameraAdvancedMoreExtraPhotoStyleViewDelegate {
public:
    void advancedMoreExtraViewObject(ZYRCameraAdvancedMoreExtraView& view, const ZYRCameraSettingObjectPtr& object,
                                     unsigned index) override;
    void didMoreExtraWhiteBalanceViewSelectWhiteBalanceValue(ZYRCameraAdvancedMoreExtraWhiteBalanceView& view,
                                                             std::uint8_t value) override;
    void didMoreExtraPhotoStyleViewSelectContrast(ZYRCameraAdvancedMoreExtraPhotoStyleView& view,
                                                  std::int8_t value) override;
    void didMoreExtraPhotoStyleViewSelectSaturation(ZYRCameraAdvancedMoreExtraPhotoStyleView& view,
                                                    std::int8_t value) override;
    void didMoreExtraPhotoStyleViewSelectSharpness(ZYRCameraAdvancedMoreExtraPhotoStyleView& view,
                                                   std::int8_t value) override;

    void updateContrast(std::int8_t value);
    void updateSaturation(std::int8_t value);
    void updateSharpness(std::int8_t value);
    int ntscPalType() const { return extras_.ntscPalType(); }
    void setNTSCPALType(int type) { extras_.setNTSCPALType(type); }

    const std::vector<ZYRCameraSettingObjectPtr>& moreObject() const { return extras_.objects(); }
    const std::vector<std::shared_ptr<ZYRCameraAdvancedMoreExtraView>>& moreExtraViewArray() const {
        return extras_.views();
    }
    std::shared_ptr<ZYRCameraAdvancedMoreExtraView> moreExtraView(const std::string& name) const {
        return extras_.view(name);
    }
    std::shared_ptr<ZYRCameraAdvancedMoreExtraView> currentMoreExtraView() const { return extras_.current(); }

protected:
    virtual void sendMoreParam(const std::string& name, const fnd::Value& number) = 0;
    virtual void sendMoreWhiteBalance(const CameraWhiteBalance& wb) = 0;
    // A row press on `list`: the selected row again clears the selection
    // (false: the value panel closes); another row is selected and its view
    // shown (true: the value panel opens).
    template <class List>
    bool pressRow(List& list, unsigned index) {
        if (index == list.selectedIndex()) {
            list.setSelectedIndex(kZYRCameraNoSelectionIndex);
            return false;
        }
        list.setSelectedIndex(index);
        extras_.showRow(index, true);
        return true;
    }

    ZYRCameraMoreExtraSet extras_;
};
