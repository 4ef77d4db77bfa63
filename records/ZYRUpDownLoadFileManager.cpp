#include "records/ZYRUpDownLoadFileManager.h"

// Placeholder until the sync lands.
namespace {
ZYRUpDownLoadFileManager::AccountSource& accountSource() {
    static ZYRUpDownLoadFileManager::AccountSource source;
    return source;
}
std::shared_ptr<ZYRUpDownLoadFileManager>& shared() {
    static std::shared_ptr<ZYRUpDownLoadFileManager> instance;
    return instance;
}
}  // namespace

void ZYRUpDownLoadFileManager::setAccountSource(AccountSource source) { accountSource() = std::move(source); }
std::shared_ptr<ZYRUpDownLoadFileManager> ZYRUpDownLoadFileManager::sharedInstance() {
    if (!shared()) shared() = std::make_shared<ZYRUpDownLoadFileManager>();
    return shared();
}
void ZYRUpDownLoadFileManager::resetSharedInstance() { shared().reset(); }
void ZYRUpDownLoadFileManager::startUploadThread(const std::vector<std::string>&, long) {}
void ZYRUpDownLoadFileManager::stopThread() { isNetworking_ = false; }
std::string ZYRUpDownLoadFileManager::getMd5(const void*, std::size_t, bool) { return {}; }
std::string ZYRUpDownLoadFileManager::flightRecordMd5(const std::string&) { return {}; }
long ZYRUpDownLoadFileManager::getTimeStampFromFileName(const std::string&) { return -1; }
