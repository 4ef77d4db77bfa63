#pragma once
// One item of the local album: a photo or video of the phone's photo
// library, or a recording of the live video not yet converted into a film
// (a video pool). Built by the album content manager; shown by the grid,
// its item views and the preview; shared through the share sheet; handed to
// the editor's screens as a resource. Main thread once built.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editor/ZYRVEInResource.h"
#include "fnd/Date.h"
#include "fnd/Value.h"
#include "ui/Image.h"
#include "ui/ShareSheet.h"

namespace photos {
class Library;
struct Asset;
struct Group;
}
class VideoPoolWriterContext;

// Item kinds (contentTypeEnum).
enum ZYRAlbumContentType : unsigned {
    ZYRAlbumContentTypePhoto = 0,
    ZYRAlbumContentTypeVideo = 1,
    ZYRAlbumContentTypeVideoPool = 2,
};

inline constexpr const char* kZYRAlbumContentTypeVideoPool = "VideoPool";

class ZYRAlbumModel : public ZYRVEInResource {
public:
    ZYRAlbumModel() = default;
    // A library item (initWithALAsset:fromGroup:): metadata, URL and file
    // name from the default representation, thumbnail, date, type and
    // duration from the asset; the group's URL and id when given.
    static std::shared_ptr<ZYRAlbumModel> initWithALAsset(const std::shared_ptr<photos::Library>& library,
                                                          const photos::Asset& asset, const photos::Group* group);
    // A recording item (the content manager's videoPoolToAlbumModel:); none for none.
    static std::shared_ptr<ZYRAlbumModel> fromVideoPool(const std::shared_ptr<VideoPoolWriterContext>& pool);

    // The TIFF and EXIF fields from a representation's metadata (kept whole
    // in metaData); values of another type than expected are left empty.
    void setShootingDataFromMetadata(fnd::Dictionary metadata);

    // Duration texts: seconds rounded to the nearest whole one; "%02d:%02d"
    // or with the hours "%02d:%02d:%02d".
    void updateVideoTimeStringWithSeconds(float seconds);
    void updateVideoTimeStringWithString(const std::string& wholeSeconds);
    // "dd/MM/yyyy" in the user's time zone.
    void updateDateStringWithDate(fnd::Date date);

    // Share item source: the thumbnail (or the placeholder picture) and, for
    // a library item only, the content URL.
    ui::ImagePtr activityViewControllerPlaceholderItem() const;
    std::optional<std::string> activityViewControllerItemForActivityType(const std::string& activityType) const;
    // The two above as one share-sheet item.
    ui::ShareItem shareItem() const;

    // ZYRVEInResource.
    std::uint32_t veLocationType() const override;
    std::uint32_t veResourceType() const override;
    std::string veAccessUrl() const override { return contentUrl_; }
    double vePlaybackDuration() const override { return duration_; }

    bool isLocalFile() const { return isLocalFile_; }
    void setIsLocalFile(bool v) { isLocalFile_ = v; }
    // A library item's thumbnail is read on first ask (main thread), so a
    // refresh over thousands of assets decodes only what the grid shows.
    ui::ImagePtr thumbnailImage() const;
    void setThumbnailImage(ui::ImagePtr v) { thumbnailImage_ = std::move(v); thumbnailLoader_ = nullptr; }
    void setThumbnailLoader(std::function<ui::ImagePtr()> loader) { thumbnailLoader_ = std::move(loader); }
    // The asset's library URL, or a recording's plain file path.
    const std::string& contentUrl() const { return contentUrl_; }
    void setContentUrl(std::string v) { contentUrl_ = std::move(v); }
    const std::string& groupPropertyURL() const { return groupPropertyURL_; }
    void setGroupPropertyURL(std::string v) { groupPropertyURL_ = std::move(v); }
    const std::string& groupPropertyPersistentID() const { return groupPropertyPersistentID_; }
    void setGroupPropertyPersistentID(std::string v) { groupPropertyPersistentID_ = std::move(v); }
    const std::string& contentName() const { return contentName_; }
    void setContentName(std::string v) { contentName_ = std::move(v); }
    const std::string& albumName() const { return albumName_; }
    void setAlbumName(std::string v) { albumName_ = std::move(v); }
    // EXIF numbers; none when the metadata lacks them.
    const std::optional<double>& pixelXDimension() const { return pixelXDimension_; }
    void setPixelXDimension(std::optional<double> v) { pixelXDimension_ = v; }
    const std::optional<double>& pixelYDimension() const { return pixelYDimension_; }
    void setPixelYDimension(std::optional<double> v) { pixelYDimension_ = v; }
    const std::optional<double>& fNumber() const { return fNumber_; }
    void setFNumber(std::optional<double> v) { fNumber_ = v; }
    const std::optional<double>& exposureProgram() const { return exposureProgram_; }
    void setExposureProgram(std::optional<double> v) { exposureProgram_ = v; }
    const std::optional<double>& exposureTime() const { return exposureTime_; }
    void setExposureTime(std::optional<double> v) { exposureTime_ = v; }
    const std::optional<fnd::Date>& dateValue() const { return dateValue_; }
    void setDateValue(std::optional<fnd::Date> v) { dateValue_ = v; }
    const std::string& dateString() const { return dateString_; }
    void setDateString(std::string v) { dateString_ = std::move(v); }
    const std::string& deviceModel() const { return deviceModel_; }
    void setDeviceModel(std::string v) { deviceModel_ = std::move(v); }
    const std::string& deviceMake() const { return deviceMake_; }
    void setDeviceMake(std::string v) { deviceMake_ = std::move(v); }
    const std::string& isoSpeedRatings() const { return isoSpeedRatings_; }
    void setIsoSpeedRatings(std::string v) { isoSpeedRatings_ = std::move(v); }
    const std::string& videoTimeString() const { return videoTimeString_; }
    void setVideoTimeString(std::string v) { videoTimeString_ = std::move(v); }
    // "ALAssetTypePhoto", "ALAssetTypeVideo" or "VideoPool".
    const std::string& contentType() const { return contentType_; }
    void setContentType(std::string v) { contentType_ = std::move(v); }
    const std::string& imageName() const { return imageName_; }
    void setImageName(std::string v) { imageName_ = std::move(v); }
    const fnd::Dictionary& metaData() const { return metaData_; }
    void setMetaData(fnd::Dictionary v) { metaData_ = std::move(v); }
    int contentIndex() const { return contentIndex_; }
    void setContentIndex(int v) { contentIndex_ = v; }
    unsigned contentTypeEnum() const { return contentTypeEnum_; }
    void setContentTypeEnum(unsigned v) { contentTypeEnum_ = v; }
    // Seconds of the media (vePlaybackDuration).
    double duration() const { return duration_; }
    void setDuration(double v) { duration_ = v; }

private:
    bool isLocalFile_ = false;
    mutable ui::ImagePtr thumbnailImage_;
    mutable std::function<ui::ImagePtr()> thumbnailLoader_;
    std::string contentUrl_;
    std::string groupPropertyURL_;
    std::string groupPropertyPersistentID_;
    std::string contentName_;
    std::string albumName_;
    std::optional<double> pixelXDimension_;
    std::optional<double> pixelYDimension_;
    std::optional<double> fNumber_;
    std::optional<double> exposureProgram_;
    std::optional<double> exposureTime_;
    std::optional<fnd::Date> dateValue_;
    std::string dateString_;
    std::string deviceModel_;
    std::string deviceMake_;
    std::string isoSpeedRatings_;
    std::string videoTimeString_;
    std::string contentType_;
    std::string imageName_;
    fnd::Dictionary metaData_;
    int contentIndex_ = 0;
    unsigned contentTypeEnum_ = ZYRAlbumContentTypePhoto;
    double duration_ = 0;
};

using ZYRAlbumModelPtr = std::shared_ptr<ZYRAlbumModel>;
