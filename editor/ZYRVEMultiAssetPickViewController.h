#pragma once
// The picker of videos to add to the film: videos only, a cancel button,
// "ZYR Moments" opened first. A video is enabled when it lasts at least 1 s
// and may be selected when it is on the device (else the "Attention" alert).
// At the end of picking the delegate gets the list as it is. It never
// dismisses itself: the delegate decides.

#include <memory>
#include <vector>

#include "photos/picker/AssetPickerController.h"

class ZYRVEMultiAssetPickDelegate {
public:
    virtual ~ZYRVEMultiAssetPickDelegate() = default;
    // Optional: called only when the delegate says it answers it.
    virtual bool respondsToDidPickAssets() const { return false; }
    virtual void didPickAssets(const std::vector<photos::Asset>& assets) { (void)assets; }
};

class ZYRVEMultiAssetPickViewController : public photos::AssetPickerController,
                                          public photos::AssetPickerControllerDelegate {
public:
    static constexpr const char* kDefaultGroupName = "ZYR Moments";
    // The shortest video it enables, in seconds.
    static constexpr double kShortestDuration = 1;

    explicit ZYRVEMultiAssetPickViewController(std::shared_ptr<photos::Library> library = nullptr);
    // Made with itself as the receiver of its hooks.
    static std::shared_ptr<ZYRVEMultiAssetPickViewController> create(std::shared_ptr<photos::Library> library = nullptr);
    std::string className() const override { return "ZYRVEMultiAssetPickViewController"; }

    std::shared_ptr<ZYRVEMultiAssetPickDelegate> pickDelegate() const { return pickDelegate_.lock(); }
    void setPickDelegate(std::weak_ptr<ZYRVEMultiAssetPickDelegate> d) { pickDelegate_ = std::move(d); }

    void viewDidLoad() override;

    // The hooks.
    bool assetPickerControllerIsDefaultAssetsGroup(photos::AssetPickerController&, const photos::Group& group) override;
    bool assetPickerControllerShouldEnableAsset(photos::AssetPickerController&, const photos::Asset& asset) override;
    bool assetPickerControllerShouldSelectAsset(photos::AssetPickerController&, const photos::Asset& asset) override;
    void assetPickerControllerDidFinishPickingAssets(photos::AssetPickerController&,
                                                     const std::vector<photos::Asset>& assets) override;

private:
    void becomeOwnDelegate();

    std::weak_ptr<ZYRVEMultiAssetPickDelegate> pickDelegate_;
};
