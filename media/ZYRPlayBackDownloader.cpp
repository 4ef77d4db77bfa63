#include "media/ZYRPlayBackDownloader.h"

// Placeholder bodies: the download session is being written.

struct ZYRPlayBackDownloader::Impl {
    std::uint32_t state = 0, preState = 0;
    int need = 0, has = 0;
    std::weak_ptr<ZYRPlayBackDownloaderDelegate> delegate;
};

std::shared_ptr<ZYRPlayBackDownloader> ZYRPlayBackDownloader::create() {
    return std::shared_ptr<ZYRPlayBackDownloader>(new ZYRPlayBackDownloader());
}
ZYRPlayBackDownloader::ZYRPlayBackDownloader() : impl_(std::make_unique<Impl>()) {}
ZYRPlayBackDownloader::~ZYRPlayBackDownloader() = default;
void ZYRPlayBackDownloader::startDownloadSession() {}
void ZYRPlayBackDownloader::endDownloadSession() {}
float ZYRPlayBackDownloader::downloadPercent() const { return 0; }
std::uint32_t ZYRPlayBackDownloader::state() const { return impl_->state; }
std::uint32_t ZYRPlayBackDownloader::preState() const { return impl_->preState; }
void ZYRPlayBackDownloader::setState(std::uint32_t state) {
    impl_->preState = impl_->state;
    impl_->state = state;
}
int ZYRPlayBackDownloader::needDownloadCount() const { return impl_->need; }
void ZYRPlayBackDownloader::setNeedDownloadCount(int count) { impl_->need = count; }
int ZYRPlayBackDownloader::hasDownloadCount() const { return impl_->has; }
int ZYRPlayBackDownloader::saveFailedCount() const { return 0; }
std::shared_ptr<ZYRPlayBackDownloadFileSession> ZYRPlayBackDownloader::currentDownloadFileSession() const { return nullptr; }
void ZYRPlayBackDownloader::setDelegate(std::weak_ptr<ZYRPlayBackDownloaderDelegate> delegate) { impl_->delegate = std::move(delegate); }
std::shared_ptr<ZYRPlayBackDownloaderDelegate> ZYRPlayBackDownloader::delegate() const { return impl_->delegate.lock(); }
