#pragma once
// The picker of one video for a template slot: videos only, a cancel button,
// "ZYR Moments" opened first. A video is enabled when it lasts at least the
// slot segment's duration; it may be selected when it is on the device (else
// the "Attention" alert) and at most one asset is selected already. The first
// selection ends picking with that asset alone, and the slot's delegate gets
// a clip from 0 to the segment's duration over the video. It never dismisses
// itself: the delegate decides.

#include <memory>
#include <vector>

#include "photos/picker/AssetPickerController.h"

class ZYRVEClipModel;
class ZYRVETemplateSlotObject;

class ZYRVETemplateSlotPickerDelegate {
public:
    virtual ~ZYRVETemplateSlotPickerDelegate() = default;
    // Optional: called only when the delegate says it answers it.
    virtual bool respondsToDidPickClip() const { return false; }
    virtual void didPickClip(const std::shared_ptr<ZYRVEClipModel>& clip,
                             const std::shared_ptr<ZYRVETemplateSlotObject>& slot) {
        (void)clip;
        (void)slot;
    }
};

class ZYRVETemplateSlotPickerViewController : public photos::AssetPickerController,
                                              public photos::AssetPickerControllerDelegate {
public:
    // The album opened first.
    static constexpr const char* kDefaultGroupName = "ZYR Moments";

    explicit ZYRVETemplateSlotPickerViewController(std::shared_ptr<ZYRVETemplateSlotObject> slot,
                                                   std::shared_ptr<photos::Library> library = nullptr);
    // Made with itself as the receiver of its hooks.
    static std::shared_ptr<ZYRVETemplateSlotPickerViewController> initWithTargetSlot(
        std::shared_ptr<ZYRVETemplateSlotObject> slot, std::shared_ptr<photos::Library> library = nullptr);
    std::string className() const override { return "ZYRVETemplateSlotPickerViewController"; }

    std::shared_ptr<ZYRVETemplateSlotPickerDelegate> slotDelegate() const { return slotDelegate_.lock(); }
    void setSlotDelegate(std::weak_ptr<ZYRVETemplateSlotPickerDelegate> d) { slotDelegate_ = std::move(d); }
    const std::shared_ptr<ZYRVETemplateSlotObject>& slot() const { return slot_; }
    // The slot segment's duration in seconds (0 without a segment).
    double requiredDuration() const;

    void viewDidLoad() override;

    // The hooks.
    bool assetPickerControllerIsDefaultAssetsGroup(photos::AssetPickerController&, const photos::Group& group) override;
    bool assetPickerControllerShouldEnableAsset(photos::AssetPickerController&, const photos::Asset& asset) override;
    bool assetPickerControllerShouldSelectAsset(photos::AssetPickerController&, const photos::Asset& asset) override;
    void assetPickerControllerDidSelectAsset(photos::AssetPickerController&, const photos::Asset& asset) override;
    void assetPickerControllerDidFinishPickingAssets(photos::AssetPickerController&,
                                                     const std::vector<photos::Asset>& assets) override;

    // The clip for the slot over the asset: 0 to the segment's duration.
    std::shared_ptr<ZYRVEClipModel> clipForAsset(const photos::Asset& asset) const;

private:
    void becomeOwnDelegate();

    std::weak_ptr<ZYRVETemplateSlotPickerDelegate> slotDelegate_;
    std::shared_ptr<ZYRVETemplateSlotObject> slot_;
};
