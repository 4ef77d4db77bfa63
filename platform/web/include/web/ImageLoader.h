#pragma once
// Pictures from addresses loaded into image views: the placeholder at once,
// the body fetched through the net layer (GET, http and https only, at most
// 8 MiB), decoded on a worker within a pixel budget, kept in a memory cache by
// its absolute URL and then shown, unless a newer request was started on the
// same view: the older one is cancelled and its handlers never run. A view
// that goes away takes its request with it. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "fnd/Error.h"
#include "imagecache/ImageCache.h"
#include "net/Http.h"
#include "ui/Image.h"

namespace ui { class ImageView; }

namespace web {

inline constexpr const char* kErrorDomain = "web";
inline constexpr int kErrorCannotDecode = -1;      // not a PNG, JPEG, GIF or BMP picture we read
inline constexpr int kErrorTooManyPixels = -2;     // more pixels than kMaxImagePixels
inline constexpr int kErrorUnsupportedURL = -1002; // not an http or https address

inline constexpr std::size_t kMaxImageBodyBytes = 8u << 20;  // a longer body ends with net::kErrorTooLarge
inline constexpr std::int64_t kMaxImagePixels = 16'000'000;
// The memory cache's limit in costs (points × points × scale: pixels for the
// scale-1 pictures loaded here).
inline constexpr std::size_t kImageMemoryCacheCostLimit = 24u << 20;

// A success's response carries no body (it went to the decoder); from the
// cache it is empty (status 0). A failure's is the net layer's (without the
// body when decoding failed), or empty when nothing was sent.
using ImageSuccess = std::function<void(const net::Request&, const net::Response&, const ui::ImagePtr&)>;
using ImageFailure = std::function<void(const net::Request&, const net::Response&, const fnd::Error&)>;

// Starts loading `request` (its method is GET whatever it says) into the view,
// cancelling the view's running request. A cached picture answers before this
// returns; otherwise the placeholder is shown at once (the view's image stays
// when there is none), and later the picture (or, with a success handler, the
// handler alone: the caller sets the image) or the failure handler runs, once,
// on the main thread. An address that is not http(s) fails before this returns.
void setImage(const std::shared_ptr<ui::ImageView>& imageView, const net::Request& request,
              ui::ImagePtr placeholder = nullptr, ImageSuccess success = {}, ImageFailure failure = {});
void setImage(const std::shared_ptr<ui::ImageView>& imageView, const std::string& url,
              ui::ImagePtr placeholder = nullptr);

// Cancels the view's running request: its handlers never run.
void cancelImageRequest(const ui::ImageView& imageView);
// Requests started and not yet ended or cancelled.
std::size_t runningImageRequestCount();

// The URL a request is sent to and cached under (its query appended).
std::string imageCacheKey(const net::Request& request);
// Pictures kept by URL (emptied on a memory warning too); the reference lives
// until the application's singletons are reset.
imagecache::MemoryCache& imageMemoryCache();
void clearImageMemoryCache();

}  // namespace web
