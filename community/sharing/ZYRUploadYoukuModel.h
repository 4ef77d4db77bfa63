#pragma once
// The record of one upload to the second video site, filled by the share
// forms and reused by the client for every upload. Main thread.

#include <optional>
#include <string>

class ZYRUploadYoukuModel {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& theDescription() const { return theDescription_; }
    void setTheDescription(std::string text) { theDescription_ = std::move(text); }
    // The tags, as one text.
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    // The full path of the film's temporary copy.
    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string path) { fileName_ = std::move(path); }
    // The film's photo-library address.
    const std::string& fileUrl() const { return fileUrl_; }
    void setFileUrl(std::string url) { fileUrl_ = std::move(url); }
    // "all" or "friend"; none leaves "public_type" out of the upload.
    const std::optional<std::string>& publicType() const { return publicType_; }
    void setPublicType(std::optional<std::string> type) { publicType_ = std::move(type); }

private:
    std::string title_, theDescription_, tag_, fileName_, fileUrl_;
    std::optional<std::string> publicType_;
};
