#pragma once
// One academy item: a tutorial video, and the base of a manual. Archived
// into the academy's list files with the keys below; the request handles
// are not archived and do not own their requests.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fnd/Value.h"
#include "ui/Image.h"

namespace net {
class Task;
}

// Archive keys ("thumnailurl" is spelt so).
inline constexpr const char* kZYRCollegeGuidKey = "guid";
inline constexpr const char* kZYRCollegeCreateTimeKey = "createtime";
inline constexpr const char* kZYRCollegeThumbnailUrlKey = "thumnailurl";
inline constexpr const char* kZYRCollegeDetailUrlKey = "detailurl";
inline constexpr const char* kZYRCollegeLocalizedDescKey = "localizeddesc";
inline constexpr const char* kZYRCollegeUnreadKey = "unread";
inline constexpr const char* kZYRCollegeThumbnailImageKey = "thumbnailimage";
inline constexpr const char* kZYRCollegeLocalFilePathKey = "localfilepath";
// Our archive's class name of an element (checked when a list file is read).
inline constexpr const char* kZYRCollegeClassKey = "$class";

class ZYRCollegeContentModel {
public:
    ZYRCollegeContentModel() = default;
    virtual ~ZYRCollegeContentModel() = default;
    // The archive's class name of this record.
    virtual std::string className() const { return "ZYRCollegeContentModel"; }

    // The academy folder: Documents/academy.
    static std::string getCollegePath();

    std::int32_t guid() const { return guid_; }
    void setGuid(std::int32_t g) { guid_ = g; }
    std::uint64_t createTime() const { return createTime_; }
    void setCreateTime(std::uint64_t t) { createTime_ = t; }
    bool unread() const { return unread_; }
    void setUnread(bool u) { unread_ = u; }
    const std::string& localizedDesc() const { return localizedDesc_; }
    void setLocalizedDesc(std::string d) { localizedDesc_ = std::move(d); }
    // Absolute URL strings; empty for none.
    const std::string& thumbnailUrl() const { return thumbnailUrl_; }
    void setThumbnailUrl(std::string u) { thumbnailUrl_ = std::move(u); }
    const std::string& detailUrl() const { return detailUrl_; }
    void setDetailUrl(std::string u) { detailUrl_ = std::move(u); }
    // A picture read from a list file is decoded when first asked for (a list
    // of a hundred loads without decoding a hundred pictures).
    const ui::ImagePtr& thumbnailImage() const;
    void setThumbnailImage(ui::ImagePtr image);
    // There is a picture (decoded or not yet).
    bool hasThumbnailImage() const { return thumbnailImage_ || !thumbnailPng_.empty(); }
    std::shared_ptr<net::Task> thumbnailDownloadSession() const { return thumbnailDownloadSession_.lock(); }
    void setThumbnailDownloadSession(std::weak_ptr<net::Task> t) { thumbnailDownloadSession_ = std::move(t); }

    // The record as archived (the keys above and its class name).
    virtual fnd::Dictionary encodeWithCoder() const;
    // A video from its archived form: none for a record of another class or shape.
    static std::shared_ptr<ZYRCollegeContentModel> initWithCoder(const fnd::Value& coded);

protected:
    // Reads the common keys; false when the record is not one.
    bool decodeCommon(const fnd::Dictionary& coded);

private:
    std::int32_t guid_ = 0;
    std::uint64_t createTime_ = 0;
    bool unread_ = false;
    std::string localizedDesc_;
    std::string thumbnailUrl_;
    mutable ui::ImagePtr thumbnailImage_;
    mutable fnd::Data thumbnailPng_;  // as read, until decoded
    std::string detailUrl_;
    std::weak_ptr<net::Task> thumbnailDownloadSession_;
};

using ZYRCollegeContentModelPtr = std::shared_ptr<ZYRCollegeContentModel>;
