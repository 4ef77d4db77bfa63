/*
 * Turns academy records into the dictionaries kept in the list files and back, and puts off
 * decoding their pictures. Reading starts at initWithCoder, which picks the record type by the
 * archived class name and lets decodeCommon fill the shared fields; encodeWithCoder writes the
 * same keys. A picture is held either as the bytes read or as a decoded image, and thumbnailImage
 * moves it from the first form to the second.
 */
#include "community/academy/ZYRCollegeContentModel.h"

#include "community/academy/ZYRCollegeDocumentModel.h"

#include "fnd/Container.h"
#include "fnd/Data.h"
#include "fnd/Files.h"

std::string ZYRCollegeContentModel::getCollegePath() {
    return fnd::files::join(fnd::container::documentsPath(), "academy");
}

// The bytes are dropped after the first attempt even if they did not decode, so a broken picture
// is tried once and hasThumbnailImage is false from then on.
const ui::ImagePtr& ZYRCollegeContentModel::thumbnailImage() const {
    if (!thumbnailImage_ && !thumbnailPng_.empty()) {
        thumbnailImage_ = ui::Image::fromData(thumbnailPng_);
        if (thumbnailImage_ && thumbnailImage_->isEmpty()) thumbnailImage_.reset();
        thumbnailPng_ = fnd::Data();
    }
    return thumbnailImage_;
}

void ZYRCollegeContentModel::setThumbnailImage(ui::ImagePtr image) {
    thumbnailImage_ = std::move(image);
    // encodeWithCoder prefers the bytes to the image, so old ones left here would be archived in
    // place of the new picture.
    thumbnailPng_ = fnd::Data();
}

fnd::Dictionary ZYRCollegeContentModel::encodeWithCoder() const {
    fnd::Dictionary d;
    d.set(kZYRCollegeClassKey, className());
    d.set(kZYRCollegeGuidKey, guid_);
    d.set(kZYRCollegeCreateTimeKey, createTime_);
    d.set(kZYRCollegeThumbnailUrlKey, thumbnailUrl_);
    d.set(kZYRCollegeDetailUrlKey, detailUrl_);
    d.set(kZYRCollegeLocalizedDescKey, localizedDesc_);
    d.set(kZYRCollegeUnreadKey, unread_);
    // A picture nobody has asked for goes back as it was read, so saving a list neither decodes
    // nor re-encodes it.
    if (!thumbnailPng_.empty()) {
        d.set(kZYRCollegeThumbnailImageKey, thumbnailPng_);
    } else if (thumbnailImage_ && !thumbnailImage_->isEmpty()) {
        const auto png = thumbnailImage_->pngData();
        d.set(kZYRCollegeThumbnailImageKey, fnd::Data(png.data(), png.size()));
    }
    return d;
}

bool ZYRCollegeContentModel::decodeCommon(const fnd::Dictionary& d) {
    const fnd::Value& guid = d[kZYRCollegeGuidKey];
    // The guid is the one key that can reject a record.
    if (!guid.isInteger()) return false;
    // Keeps the low 32 bits and reads them as signed: 4294967295 becomes -1.
    guid_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(guid.toUInt()));
    createTime_ = d[kZYRCollegeCreateTimeKey].toUInt();
    thumbnailUrl_ = d[kZYRCollegeThumbnailUrlKey].toString();
    detailUrl_ = d[kZYRCollegeDetailUrlKey].toString();
    localizedDesc_ = d[kZYRCollegeLocalizedDescKey].toString();
    unread_ = d[kZYRCollegeUnreadKey].toBool();
    if (const fnd::Value& png = d[kZYRCollegeThumbnailImageKey]; png.isData() && !png.data().empty())
        thumbnailPng_ = png.data();
    return true;
}

std::shared_ptr<ZYRCollegeContentModel> ZYRCollegeContentModel::initWithCoder(const fnd::Value& coded) {
    if (!coded.isDictionary()) return nullptr;
    const fnd::Dictionary& d = coded.dictionary();
    // A manual is a content record too (the platform's kind-of test).
    const std::string cls = d[kZYRCollegeClassKey].toString();
    if (cls == "ZYRCollegeDocumentModel") return ZYRCollegeDocumentModel::initWithCoder(coded);
    if (cls != "ZYRCollegeContentModel") return nullptr;
    auto model = std::make_shared<ZYRCollegeContentModel>();
    if (!model->decodeCommon(d)) return nullptr;
    return model;
}
