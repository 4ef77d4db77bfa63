#pragma once
// The community's works, played for CommunityService: the photo and video
// feeds of "popular" and "latest" (each its own order) cut into pages, the
// tag searches, each work's comments, likes and favourites per account and
// work, and drawn pictures (thumbnails, full pictures, avatars) with their
// number drawn in them. Works are made from their number on each request;
// only the counts, the likes and favourites and a bounded cache of drawn
// pictures are kept. Thread-safe.

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fnd/Value.h"
#include "net/testing/HttpTestServer.h"

namespace webfakes {

inline constexpr int kDefaultPhotoWorks = 60;
inline constexpr int kDefaultVideoWorks = 40;
// The most works of a kind and comments of a work a command may set.
inline constexpr int kMostWorks = 1000;
inline constexpr int kMostComments = 200;
inline constexpr int kDefaultPageSize = 24;
inline constexpr int kMostPageSize = 200;
// Drawn pictures kept for the next request, in bytes of their files.
inline constexpr std::size_t kPictureCacheBytes = 24u << 20;
// What `community picture huge` answers: past any client's 8 MiB cap.
inline constexpr std::size_t kHugePictureBytes = 9u << 20;

class CommunityWorks {
public:
    // `baseURL` is the service's (the pictures' addresses); `hold` waits a
    // picture's delay and says false when it must not answer (busy or stopping).
    CommunityWorks(std::string baseURL, std::function<bool(double seconds)> hold);

    using TestRequest = net::testing::TestRequest;
    using TestResponse = net::testing::TestResponse;

    // GET api/{photos|videos}/{popular|latest} and api/search/{photos|videos}.
    TestResponse feed(const std::string& kind, const std::string& category, const TestRequest& request);
    TestResponse search(const std::string& kind, const TestRequest& request);
    // GET api/{photos|videos}/{id}/comments.
    TestResponse comments(const std::string& kind, const std::string& id);
    // POST/DELETE api/{photos|videos}/{id}/{likes|favorites}/{add|remove};
    // `accountId` 0 for a token it does not know.
    TestResponse mark(const std::string& kind, const std::string& id, const std::string& what, bool add, int accountId);
    // GET pictures/...
    TestResponse picture(const std::string& name);

    // Its commands ("works", "comments", "nulls", "status-msg", "picture", "page-key"):
    // none when the first word is not one of them; else what to print, or
    // the reason a command was refused (the first line empty).
    std::optional<std::vector<std::string>> command(const std::vector<std::string>& words);
    std::vector<std::string> usage() const;
    fnd::Dictionary state() const;

    // The tags of a work (the search matches them, case-insensitively).
    static std::vector<std::string> tagsOf(const std::string& kind, int id);
    // Lower case of the letters that have one (ASCII, Latin-1, Greek, Cyrillic).
    static std::string folded(const std::string& text);

private:
    enum class PictureMode { Ok, Fail, Huge };
    // Where the category lists send their page number.
    enum class PageKey { Page, CurrentPage, Both };
    enum Kind { Photo = 0, Video = 1 };

    // Under mutex_.
    int countOf(Kind kind) const { return kind == Photo ? photos_ : videos_; }
    int commentCountOf(int id) const;
    int marksOf(Kind kind, int id, bool favorites) const;
    fnd::Dictionary item(Kind kind, int id) const;
    fnd::Dictionary comment(int workId, int index) const;
    // `feed`: a category's list, whose page number goes under the page key.
    TestResponse page(Kind kind, std::vector<int> ids, const TestRequest& request, bool feed = false) const;

    // The picture's file (drawn or cached); empty for a name it does not know.
    std::string drawnPicture(const std::string& name, std::string& contentType);

    const std::string baseURL_;
    const std::function<bool(double)> hold_;

    mutable std::mutex mutex_;
    int photos_ = kDefaultPhotoWorks, videos_ = kDefaultVideoWorks;
    std::map<int, int> commentCounts_;  // work id -> count set by a command
    bool nulls_ = false;
    std::string statusMsg_ = "ok";
    PageKey pageKey_ = PageKey::Page;
    PictureMode pictureMode_ = PictureMode::Ok;
    double pictureDelay_ = 0;
    // (account, kind, work id) that like a work, and that keep it as a favourite.
    std::set<std::tuple<int, int, int>> likes_, favorites_;

    std::mutex pictureMutex_;
    std::list<std::pair<std::string, std::string>> pictures_;  // name, file; newest first
    std::size_t pictureBytes_ = 0;
};

}  // namespace webfakes
