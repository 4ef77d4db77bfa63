#pragma once
// Which camera files are already in the phone's photo library: the list of
// saved files, in memory and in ".downloadFileMetas.plist" of the documents
// folder (an XML property list, written whole and atomically after every
// change), checked against the library on reload. One lock serialises the
// list and the file; callers come from the main thread, the download's data
// thread, the library's thread and a background queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Data.h"
#include "fnd/Value.h"

class ZYRPlaybackFileMetaManager;

namespace photos {
class Library;
}

namespace fnd {
class SingletonRegistry;
}

// One camera file. Equal when path and length are (the MD5 takes no part).
class ZYRPlayBackFileMetaData {
public:
    enum MediaType : std::uint32_t { MediaTypePhoto = 0, MediaTypeVideo = 1, MediaTypeDNG = 2 };

    ZYRPlayBackFileMetaData() = default;
    // md5: 16 bytes, or empty (then all zero).
    ZYRPlayBackFileMetaData(std::string filePath, std::uint64_t fileLength, const fnd::Data& md5 = {});
    static std::shared_ptr<ZYRPlayBackFileMetaData> metaDataWithFilePath(const std::string& filePath,
                                                                         std::uint64_t fileLength,
                                                                         const fnd::Data& md5 = {});

    const std::string& filePath() const { return filePath_; }
    std::uint64_t fileLength() const { return fileLength_; }
    const fnd::Data& md5() const { return md5_; }  // always 16 bytes
    bool hasMD5() const;                            // not all zero
    std::uint32_t mediaType() const { return mediaType_; }
    std::uint32_t fileState() const { return fileState_; }
    void setFileState(std::uint32_t state) { fileState_ = state; }
    const std::string& assetURL() const { return assetURL_; }
    void setAssetURL(std::string url) { assetURL_ = std::move(url); }

    // The dictionary form of one entry of the file; nothing from a
    // dictionary without a "filePath" (or with an empty one).
    static std::optional<ZYRPlayBackFileMetaData> initWithDictionary(const fnd::Dictionary& dictionary);
    fnd::Dictionary toDictionary() const;

    // Records the file as saved (addFileMeta of the manager, then fileState 1).
    void updateSaved();
    std::string description() const;

    bool operator==(const ZYRPlayBackFileMetaData& other) const {
        return fileLength_ == other.fileLength_ && filePath_ == other.filePath_;
    }

    // The media type of a camera path by its extension, in lower case.
    static std::uint32_t mediaTypeOfPath(const std::string& path);

private:
    friend class ZYRPlaybackFileMetaManager;
    std::string filePath_;
    std::uint64_t fileLength_ = 0;
    fnd::Data md5_ = fnd::Data(std::size_t{16});
    std::uint32_t mediaType_ = MediaTypePhoto;
    std::uint32_t fileState_ = 0;
    std::string assetURL_;
};

class ZYRPlaybackFileMetaManager : public std::enable_shared_from_this<ZYRPlaybackFileMetaManager> {
public:
    static constexpr const char* kFileName = ".downloadFileMetas.plist";

    // The shared manager; made on first use, it loads the file and observes
    // the application's becoming active and the library's changes.
    static std::shared_ptr<ZYRPlaybackFileMetaManager> defaultManager();
    ~ZYRPlaybackFileMetaManager();

    bool isFileExist(const ZYRPlayBackFileMetaData& meta) const;
    // Adds unless an equal entry is listed, then writes the file.
    void addFileMeta(const ZYRPlayBackFileMetaData& meta);
    // For metadata with a path: addFileMeta, then fileState 1.
    void updateFileMetaSaved(ZYRPlayBackFileMetaData& meta);
    // Reloads the list from the file and checks it against the library
    // (the check on a background queue); ignored while one runs.
    void updateFileMetas();

    std::vector<ZYRPlayBackFileMetaData> downloadFileMetas() const;
    bool isUpdating() const;
    std::string filePath() const;
    // Reloads finished (tests wait for a reload's album check with it).
    std::uint64_t reloadCount() const;

private:
    friend class fnd::SingletonRegistry;
    ZYRPlaybackFileMetaManager();
    void startObserving();
    // The library is the one of the reload's caller: a background queue never makes one.
    void checkAlbum(const std::shared_ptr<photos::Library>& library, std::vector<ZYRPlayBackFileMetaData> metas);
    void saveFileMetasLocked() const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
