/*
 * Loads pictures over HTTP for image views and keeps the decoded ones in a memory cache. A start
 * first cancels the view's earlier request, then tries the cache, and only on a miss sends a GET.
 * The reply's body is decoded on a serial queue and the result goes to the main thread, where it
 * is cached and given to the success handler, or to the view when there is none. Requests under
 * way sit in a map keyed by the view's address; the map has no lock, so starting, cancelling and
 * counting belong on the main thread.
 */
#include "web/ImageLoader.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dispatch/Dispatch.h"
#include "fnd/Data.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Observation.h"
#include "fnd/Singleton.h"
#include "ui/ImageView.h"
#include "web/PictureHeader.h"

namespace web {

namespace {

fnd::Error makeError(int code, std::string message) { return fnd::Error{kErrorDomain, code, std::move(message)}; }

bool startsWithNoCase(const std::string& s, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return s.size() > i;  // something after the scheme
}

bool isHttpURL(const std::string& url) { return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://"); }

// One request of one view. The view is held weakly; its address is only a key.
struct Pending {
    std::weak_ptr<ui::ImageView> view;
    const ui::ImageView* key = nullptr;
    net::Request request;
    std::string cacheKey;
    ImageSuccess success;
    ImageFailure failure;
    // Atomic because cancel() sets it while the decode queue may be reading it.
    std::atomic<bool> cancelled{false};
    std::shared_ptr<net::Task> task;

    // The flag goes up before the task is cancelled, so a completion that runs because of the
    // cancel already finds it and calls no handler.
    void cancel() {
        cancelled = true;
        if (task) task->cancel();
    }
};
using PendingPtr = std::shared_ptr<Pending>;

// One of the two is set: a picture without an error, or an error with a null picture.
struct Decoded {
    ui::ImagePtr image;
    std::optional<fnd::Error> error;
};

// Any thread. The size comes from the header first: a picture past the
// budget is refused before its pixels are allocated.
Decoded decodePicture(const fnd::Data& body) {
    const auto size = pictureSizeOfData(body.bytes(), body.size());
    if (!size) return {nullptr, makeError(kErrorCannotDecode, "not a picture")};
    // The limit is inclusive: a picture of exactly kMaxImagePixels passes.
    if (size->pixels() > kMaxImagePixels) return {nullptr, makeError(kErrorTooManyPixels, "too many pixels")};
    auto image = ui::Image::fromData(body);
    if (!image || image->isEmpty()) return {nullptr, makeError(kErrorCannotDecode, "not a picture")};
    // The decoded size is checked again, since it need not agree with the header. The product is
    // taken in 64 bits: 65536 x 65536 is 2^32 and would overflow an int.
    if (std::int64_t(image->pixelWidth()) * image->pixelHeight() > kMaxImagePixels)
        return {nullptr, makeError(kErrorTooManyPixels, "too many pixels")};
    return {std::move(image), std::nullopt};
}

// The response as the handlers get it: all but the body.
net::Response withoutBody(const net::Response& r) {
    // Copied field by field, so that the body is not copied along just to be thrown away.
    net::Response head;
    head.status = r.status;
    head.contentType = r.contentType;
    head.headers = r.headers;
    head.url = r.url;
    return head;
}

// Completions and queued decodes hold the loader through shared_from_this(), so it must be owned
// by a shared_ptr, and it lives until the last of them is done.
class Loader : public std::enable_shared_from_this<Loader> {
public:
    Loader()
        : cache_(kImageMemoryCacheCostLimit), decodeQueue_(dispatch::createSerialQueue("web.ImageDecodeQueue")) {
        // The observer gets a bare pointer to the cache: shared_from_this() cannot be used in a
        // constructor, and a strong reference would let the loader's own observer keep it alive.
        imagecache::MemoryCache* cache = &cache_;
        memoryWarning_ = fnd::NotificationCenter::defaultCenter().addObserver(
            fnd::kApplicationDidReceiveMemoryWarningNotification,
            [cache](const fnd::Notification&) { cache->removeAllObjects(); }, fnd::Delivery::PostingThread);
    }
    // The observer points into cache_, so the observation is released before any member is
    // destroyed.
    ~Loader() { memoryWarning_.reset(); }

    imagecache::MemoryCache& cache() { return cache_; }
    std::size_t runningCount() const { return running_.size(); }

    // Neither handler is called for a cancelled request: the later steps see the flag and return.
    // Without a request for the view this does nothing.
    void cancel(const ui::ImageView* view) {
        auto it = running_.find(view);
        if (it == running_.end()) return;
        // Moved out before the erase, so the request outlives its map entry and cancel() runs when
        // the map no longer lists it.
        PendingPtr p = std::move(it->second);
        running_.erase(it);
        p->cancel();
    }

    void start(const std::shared_ptr<ui::ImageView>& view, const net::Request& request, const ui::ImagePtr& placeholder,
               ImageSuccess success, ImageFailure failure) {
        cancel(view.get());  // also one of a view gone that had this address
        dropRequestsOfViewsGone();
        const std::string key = imageCacheKey(request);
        // A hit is answered before start returns, with an empty Response, and the placeholder is
        // not shown. A success handler takes the place of setting the picture, so it has to do
        // that itself.
        if (auto cached = cache_.object(key)) {
            if (success) success(request, net::Response{}, cached);
            else view->setImage(std::move(cached));
            return;
        }
        // It stays in the view if the request fails, because failures only reach the failure
        // handler.
        if (placeholder) view->setImage(placeholder);
        if (!isHttpURL(request.url)) {
            if (failure) failure(request, net::Response{}, makeError(kErrorUnsupportedURL, "not an http(s) address"));
            return;
        }
        auto p = std::make_shared<Pending>();
        p->view = view;
        p->key = view.get();
        p->request = request;
        p->cacheKey = key;
        p->success = std::move(success);
        p->failure = std::move(failure);
        // Entered before the send, so that a cancel or a reply arriving meanwhile finds the entry.
        running_[p->key] = p;

        // A copy is turned into a plain GET; p->request stays as the caller gave it, since the
        // handlers receive that one.
        net::Request get = request;
        get.method = "GET";
        get.form.clear();  // already in the key's query: sent there
        get.query = {};
        get.url = key;
        get.json.reset();
        get.body = fnd::Data();
        get.contentType.clear();
        get.expectJson = false;
        get.maxBodyBytes = kMaxImageBodyBytes;
        auto self = shared_from_this();
        auto task = net::send(std::move(get),
                              [self, p](const net::Response& response, const std::optional<fnd::Error>& error) {
                                  self->received(p, response, error);
                              });
        if (!p->cancelled) p->task = std::move(task);
    }

private:
    // A view released mid-request cannot say so: its request is dropped at
    // the next start, or when its reply comes.
    void dropRequestsOfViewsGone() {
        // Collected first and cancelled afterwards, because cancel() erases from running_ and
        // would invalidate the iterator of the loop above it.
        std::vector<const ui::ImageView*> gone;
        for (auto& [view, p] : running_)
            if (p->view.expired()) gone.push_back(view);
        for (auto* view : gone) cancel(view);
    }

    void end(const PendingPtr& p) {
        // The address alone does not identify a request, as a newer one may hold the same key;
        // only p's own entry is removed.
        auto it = running_.find(p->key);
        if (it != running_.end() && it->second == p) running_.erase(it);
    }

    void received(const PendingPtr& p, const net::Response& response, const std::optional<fnd::Error>& error) {
        p->task.reset();  // the task holds this completion, which holds p
        // No end(p) here: cancel() has already taken the entry out of the map.
        if (p->cancelled) return;
        if (p->view.expired()) {
            end(p);
            return;
        }
        if (error) {
            // Removed before the handler runs, so a handler that starts a new request for the same
            // view does not find this one and cancel it.
            end(p);
            if (p->failure) p->failure(p->request, response, *error);
            return;
        }
        auto self = shared_from_this();
        decodeQueue_->async([self, p, body = response.body, head = withoutBody(response)]() mutable {
            // A request cancelled while waiting in the queue costs no decoding.
            if (p->cancelled) return;
            Decoded decoded = decodePicture(body);
            // Lets go of the encoded bytes now rather than when the main thread gets to the
            // result.
            body = fnd::Data();
            dispatch::asyncMain([self, p, head = std::move(head), decoded = std::move(decoded)] {
                self->delivered(p, head, decoded);
            });
        });
    }

    void delivered(const PendingPtr& p, const net::Response& head, const Decoded& decoded) {
        // Cached before the flag is looked at: a picture whose request was cancelled during
        // decoding can still serve the next request with its key.
        if (decoded.image) cache_.setObject(p->cacheKey, decoded.image, imagecache::imageCost(decoded.image.get()));
        if (p->cancelled) return;
        end(p);
        // The strong reference keeps the view alive while the handler runs. If the view is gone,
        // no handler is called.
        auto view = p->view.lock();
        if (!view) return;
        if (decoded.error) {
            if (p->failure) p->failure(p->request, head, *decoded.error);
        } else if (p->success) {
            p->success(p->request, head, decoded.image);
        } else {
            view->setImage(decoded.image);
        }
    }

    imagecache::MemoryCache cache_;
    // One worker: with two, their heaps kept about 8 % more resident for the
    // same cached pictures (bench_image_loader), for 0.6 ms of a thumbnail.
    dispatch::QueuePtr decodeQueue_;
    fnd::Observation memoryWarning_;
    // Main thread only.
    std::unordered_map<const ui::ImageView*, PendingPtr> running_;
};

std::shared_ptr<Loader> loader() { return fnd::singleton<Loader>(); }

}  // namespace

void setImage(const std::shared_ptr<ui::ImageView>& imageView, const net::Request& request, ui::ImagePtr placeholder,
              ImageSuccess success, ImageFailure failure) {
    // Without a view nothing is sent and neither handler is called.
    if (!imageView) return;
    loader()->start(imageView, request, placeholder, std::move(success), std::move(failure));
}

void setImage(const std::shared_ptr<ui::ImageView>& imageView, const std::string& url, ui::ImagePtr placeholder) {
    net::Request request;
    request.url = url;
    setImage(imageView, request, std::move(placeholder));
}

void cancelImageRequest(const ui::ImageView& imageView) { loader()->cancel(&imageView); }

// A released view's request still counts until the next start or its own reply removes it.
std::size_t runningImageRequestCount() { return loader()->runningCount(); }

// The key is the address the GET is sent to, so requests that differ only in whether a pair sits
// in query or form share one picture.
std::string imageCacheKey(const net::Request& request) {
    net::Pairs query = request.query;
    query.insert(query.end(), request.form.begin(), request.form.end());  // a GET sends its form in the query
    if (query.empty()) return request.url;
    const auto hash = request.url.find('#');
    std::string base = request.url.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? std::string() : request.url.substr(hash);
    // Picks the separator: "a" becomes "a?", "a?x=1" becomes "a?x=1&", and "a?" or "a?x=1&" stay
    // as they are. The fragment was cut off before, so the pairs land in front of it.
    if (base.find('?') == std::string::npos) base += '?';
    else if (base.back() != '?' && base.back() != '&') base += '&';
    return base + net::formEncode(query) + fragment;
}

imagecache::MemoryCache& imageMemoryCache() { return loader()->cache(); }

void clearImageMemoryCache() { loader()->cache().removeAllObjects(); }

}  // namespace web
