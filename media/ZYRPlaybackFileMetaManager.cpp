#include "media/ZYRPlaybackFileMetaManager.h"

// Placeholder bodies: the metadata store is being written.

struct ZYRPlaybackFileMetaManager::Impl {};

ZYRPlayBackFileMetaData::ZYRPlayBackFileMetaData(std::string filePath, std::uint64_t fileLength, const fnd::Data&)
    : filePath_(std::move(filePath)), fileLength_(fileLength) {}
std::shared_ptr<ZYRPlayBackFileMetaData> ZYRPlayBackFileMetaData::metaDataWithFilePath(const std::string& filePath,
                                                                                    std::uint64_t fileLength,
                                                                                    const fnd::Data& md5) {
    return std::make_shared<ZYRPlayBackFileMetaData>(filePath, fileLength, md5);
}
bool ZYRPlayBackFileMetaData::hasMD5() const { return false; }
void ZYRPlayBackFileMetaData::updateSaved() {}
std::string ZYRPlayBackFileMetaData::description() const { return {}; }
std::uint32_t ZYRPlayBackFileMetaData::mediaTypeOfPath(const std::string&) { return 0; }

std::shared_ptr<ZYRPlaybackFileMetaManager> ZYRPlaybackFileMetaManager::defaultManager() {
    static std::shared_ptr<ZYRPlaybackFileMetaManager> manager(new ZYRPlaybackFileMetaManager());
    return manager;
}
ZYRPlaybackFileMetaManager::ZYRPlaybackFileMetaManager() : impl_(std::make_unique<Impl>()) {}
ZYRPlaybackFileMetaManager::~ZYRPlaybackFileMetaManager() = default;
bool ZYRPlaybackFileMetaManager::isFileExist(const ZYRPlayBackFileMetaData&) const { return false; }
void ZYRPlaybackFileMetaManager::addFileMeta(const ZYRPlayBackFileMetaData&) {}
void ZYRPlaybackFileMetaManager::updateFileMetaSaved(ZYRPlayBackFileMetaData&) {}
void ZYRPlaybackFileMetaManager::updateFileMetas() {}
std::vector<ZYRPlayBackFileMetaData> ZYRPlaybackFileMetaManager::downloadFileMetas() const { return {}; }
bool ZYRPlaybackFileMetaManager::isUpdating() const { return false; }
std::string ZYRPlaybackFileMetaManager::filePath() const { return {}; }
