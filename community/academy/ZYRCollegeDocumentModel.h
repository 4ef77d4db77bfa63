#pragma once
// One academy manual: a content record with its download state and the name
// of its PDF inside the academy folder.

#include <cstdint>
#include <memory>
#include <string>

#include "community/academy/ZYRCollegeContentModel.h"

namespace net {
class Download;
}

// `status` of a manual.
inline constexpr std::uint32_t kZYRCollegeDocNotDownloaded = 0;
inline constexpr std::uint32_t kZYRCollegeDocDownloading = 1;
inline constexpr std::uint32_t kZYRCollegeDocDownloaded = 2;

class ZYRCollegeDocumentModel : public ZYRCollegeContentModel {
public:
    std::string className() const override { return "ZYRCollegeDocumentModel"; }

    std::uint32_t status() const { return status_; }
    void setStatus(std::uint32_t s) { status_ = s; }
    // A file name inside the academy folder (not a path); empty for none.
    const std::string& localFilePath() const { return localFilePath_; }
    void setLocalFilePath(std::string p) { localFilePath_ = std::move(p); }
    std::shared_ptr<net::Download> downloadSession() const { return downloadSession_.lock(); }
    void setDownloadSession(std::weak_ptr<net::Download> d) { downloadSession_ = std::move(d); }

    // The academy folder plus the last component of localFilePath; empty without one.
    std::string localFileFullPath() const;
    // That file exists.
    bool hasLocalFile() const;

    fnd::Dictionary encodeWithCoder() const override;
    // A manual from its archived form (status 2 when its file is there); none
    // for a record of another class or shape.
    static std::shared_ptr<ZYRCollegeDocumentModel> initWithCoder(const fnd::Value& coded);

private:
    std::uint32_t status_ = kZYRCollegeDocNotDownloaded;
    std::string localFilePath_;
    std::weak_ptr<net::Download> downloadSession_;
};

using ZYRCollegeDocumentModelPtr = std::shared_ptr<ZYRCollegeDocumentModel>;
