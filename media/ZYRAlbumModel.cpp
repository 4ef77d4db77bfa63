/*
 * Builds the album's items from library assets or live recordings, and derives the texts, share
 * data and editor resource codes shown for them. Both factories fill a fresh model; the content
 * kind they set later decides whether a URL is shared and which resource codes are returned.
 * Camera details come from the metadata of a library asset's representation, with missing or
 * mistyped values left empty. A library thumbnail is loaded on first request, whereas a
 * recording's is made at once.
 */
#include "media/ZYRAlbumModel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "fnd/DateFormatter.h"
#include "fnd/Files.h"
#include "photos/PhotoLibrary.h"
#include "protocol/commands/NSString+ZYRPack.h"
#include "ui/Strings.h"
#include "video/VideoPoolWriterContext.h"

namespace {

constexpr const char* kPlaceholderImage = "createZYR_image_placeHolderIcon.png";

// A number of the dictionary, or none for a missing key or another type.
std::optional<double> numberIn(const fnd::Dictionary* dict, const char* key) {
    // A null dictionary is accepted, so callers can pass on a missing {TIFF} or {Exif} section
    // unchecked.
    if (!dict) return std::nullopt;
    const fnd::Value* v = dict->find(key);
    if (!v || !v->isNumber()) return std::nullopt;
    return v->toDouble();
}

std::string stringIn(const fnd::Dictionary* dict, const char* key) {
    if (!dict) return {};
    const fnd::Value* v = dict->find(key);
    return v && v->isString() ? v->string() : std::string();
}

const fnd::Dictionary* dictionaryIn(const fnd::Dictionary& metadata, const char* key) {
    const fnd::Value* v = metadata.find(key);
    // The pointer leads into the caller's metadata and holds only while that dictionary stays in
    // place.
    return v && v->isDictionary() ? &v->dictionary() : nullptr;
}

std::string durationText(std::uint32_t seconds) {
    // Splits the total into hours, minutes and seconds: 3725 gives 1, 2 and 5.
    return stringForTimeFormat(static_cast<std::uint16_t>(seconds / 3600), static_cast<std::uint16_t>((seconds / 60) % 60),
                               static_cast<std::uint16_t>(seconds % 60));
}

// The medium date and short time of the user's locale and time zone.
std::string mediumDateShortTime(fnd::Date date) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const fnd::DateComponents c = fnd::localComponents(date);
    // The month indexes the table below, so one out of range gives an empty text, which
    // fromVideoPool replaces with the unknown-date text.
    if (c.month < 1 || c.month > 12) return {};
    char buf[64];
    // 5 March 2024 at 9:07 gives "Mar 5, 2024 09:07".
    std::snprintf(buf, sizeof buf, "%s %d, %d %02d:%02d", kMonths[c.month - 1], c.day, c.year, c.hour, c.minute);
    return buf;
}

}  // namespace

std::shared_ptr<ZYRAlbumModel> ZYRAlbumModel::initWithALAsset(const std::shared_ptr<photos::Library>& library,
                                                              const photos::Asset& asset, const photos::Group* group) {
    auto m = std::make_shared<ZYRAlbumModel>();
    // A null library and an asset without a representation take the same fallback: URL and name
    // come from the asset, and the camera fields stay empty.
    if (auto rep = library ? library->defaultRepresentation(asset) : std::nullopt) {
        m->contentUrl_ = rep->url;
        m->imageName_ = rep->fileName;
        m->setShootingDataFromMetadata(std::move(rep->metadata));
    } else {
        m->contentUrl_ = asset.url;
        m->imageName_ = asset.originalName;
    }
    if (group) {
        m->groupPropertyURL_ = group->url;
        m->groupPropertyPersistentID_ = group->persistentId;
    }
    // The loader keeps its own copy of the asset but only a weak hold on the library, so an item
    // doesn't prolong the library's life. If the library has gone, the thumbnail is null.
    m->thumbnailLoader_ = [weak = std::weak_ptr<photos::Library>(library), asset]() -> ui::ImagePtr {
        auto l = weak.lock();
        return l ? l->aspectRatioThumbnail(asset) : nullptr;
    };
    m->dateValue_ = fnd::Date(asset.createdAt);
    m->contentType_ = asset.typeString();
    m->isLocalFile_ = true;
    m->duration_ = asset.type == photos::AssetType::Video ? asset.duration : 0;
    m->updateVideoTimeStringWithSeconds(static_cast<float>(m->duration_));
    m->updateDateStringWithDate(*m->dateValue_);
    // Every type string other than the video one counts as a photo.
    m->contentTypeEnum_ = m->contentType_ == photos::kAssetTypeVideo ? ZYRAlbumContentTypeVideo : ZYRAlbumContentTypePhoto;
    return m;
}

std::shared_ptr<ZYRAlbumModel> ZYRAlbumModel::fromVideoPool(const std::shared_ptr<VideoPoolWriterContext>& pool) {
    if (!pool) return nullptr;
    auto m = std::make_shared<ZYRAlbumModel>();
    m->isLocalFile_ = false;
    m->contentTypeEnum_ = ZYRAlbumContentTypeVideoPool;
    m->contentType_ = kZYRAlbumContentTypeVideoPool;
    if (const gl::ImagePtr& t = pool->thumbnail(); t && !t->empty())
        m->thumbnailImage_ = ui::Image::fromRGBA(t->rgba.data(), t->width, t->height, 0, t->scale);
    std::string date;
    if (pool->createDate()) date = mediumDateShortTime(*pool->createDate());
    // A recording without a date gets the localised unknown-date text, and its dateValue_ stays
    // none.
    m->dateString_ = date.empty() ? ui::localizedString("album_unknown_date") : date;
    if (pool->createDate()) m->dateValue_ = *pool->createDate();
    m->duration_ = pool->playbackDuration();
    m->updateVideoTimeStringWithSeconds(static_cast<float>(m->duration_));
    // A plain path: the recorder finds the pool by its last component.
    m->contentUrl_ = fnd::files::join(VideoPoolWriterContext::VideoCachePath(),
                                      fnd::files::lastPathComponent(pool->poolFilePath()));
    return m;
}

void ZYRAlbumModel::setShootingDataFromMetadata(fnd::Dictionary metadata) {
    // Both pointers lead into metadata, so it may be moved into metaData_ only after the last
    // field is read.
    const fnd::Dictionary* tiff = dictionaryIn(metadata, "{TIFF}");
    const fnd::Dictionary* exif = dictionaryIn(metadata, "{Exif}");
    contentName_ = stringIn(tiff, "ImageDescription");
    deviceMake_ = stringIn(tiff, "Make");
    deviceModel_ = stringIn(tiff, "Model");
    pixelXDimension_ = numberIn(exif, "PixelXDimension");
    pixelYDimension_ = numberIn(exif, "PixelYDimension");
    fNumber_ = numberIn(exif, "FNumber");
    exposureProgram_ = numberIn(exif, "ExposureProgram");
    exposureTime_ = numberIn(exif, "ExposureTime");
    // Cleared first because the assignment below is conditional; otherwise a second call could
    // keep the previous rating.
    isoSpeedRatings_.clear();
    // Only the first array element is used: [400, 800] gives "400". A missing section, an empty
    // array or a non-number leaves the text empty.
    if (const fnd::Value* iso = exif ? exif->find("ISOSpeedRatings") : nullptr;
        iso && iso->isArray() && !iso->array().empty() && (*iso)[std::size_t(0)].isNumber())
        isoSpeedRatings_ = std::to_string(static_cast<int>((*iso)[std::size_t(0)].toInt()));
    metaData_ = std::move(metadata);
}

ui::ImagePtr ZYRAlbumModel::thumbnailImage() const {
    if (!thumbnailImage_ && thumbnailLoader_) {
        thumbnailImage_ = thumbnailLoader_();
        // Dropped even when it returned null, so the loader runs once and a failed load is not
        // repeated on later calls.
        thumbnailLoader_ = nullptr;
    }
    return thumbnailImage_;
}

void ZYRAlbumModel::updateVideoTimeStringWithSeconds(float seconds) {
    // Durations come from files: anything not a sane number of seconds shows as zero.
    std::uint32_t whole = 0;
    if (std::isfinite(seconds) && seconds > 0) {
        // Widened to double before adding the half: 59.6 becomes 60.1, then 60, shown as one
        // minute.
        const double rounded = std::floor(double(seconds) + 0.5);
        // Capped before the cast, since converting a double beyond the 32-bit range is undefined.
        whole = rounded >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(rounded);
    }
    videoTimeString_ = durationText(whole);
}

void ZYRAlbumModel::updateVideoTimeStringWithString(const std::string& wholeSeconds) {
    char* end = nullptr;
    // Reads the leading digits: "75s" gives 75, and text without a number gives 0. Unlike the
    // float version, a value above the 32-bit limit becomes zero instead of being capped.
    const long long v = std::strtoll(wholeSeconds.c_str(), &end, 10);
    videoTimeString_ = durationText(v > 0 && v <= 4294967295ll ? static_cast<std::uint32_t>(v) : 0u);
}

void ZYRAlbumModel::updateDateStringWithDate(fnd::Date date) {
    // The user's time zone: a photo taken after midnight shows that day.
    dateString_ = fnd::DateFormatter("dd/MM/yyyy").format(date);
}

ui::ImagePtr ZYRAlbumModel::activityViewControllerPlaceholderItem() const {
    if (auto t = thumbnailImage()) return t;
    return ui::Image::named(kPlaceholderImage);
}

std::optional<std::string> ZYRAlbumModel::activityViewControllerItemForActivityType(const std::string&) const {
    // A recording's contentUrl_ is a plain file path, not a library URL, so it is shared as a
    // picture only.
    if (contentTypeEnum_ == ZYRAlbumContentTypeVideoPool) return std::nullopt;
    return contentUrl_;
}

ui::ShareItem ZYRAlbumModel::shareItem() const {
    ui::ShareItem item = ui::ShareItem::ofImage(activityViewControllerPlaceholderItem());
    // The activity type is ignored by the callee, so the argument has no effect.
    item.url = activityViewControllerItemForActivityType("");
    return item;
}

std::uint32_t ZYRAlbumModel::veLocationType() const { return contentTypeEnum_ == ZYRAlbumContentTypeVideoPool ? 0 : 2; }

std::uint32_t ZYRAlbumModel::veResourceType() const {
    switch (contentTypeEnum_) {
        case ZYRAlbumContentTypePhoto: return 2;
        case ZYRAlbumContentTypeVideo: return 1;
        // Covers recordings and also unknown kinds, because setContentTypeEnum accepts any
        // unsigned value.
        default: return 0;
    }
}
