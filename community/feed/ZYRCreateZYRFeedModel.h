#pragma once
// What the community grid decides, without UI code: the feed lists of both
// kinds (the very list objects the work pages are handed), their groups of
// three cut per page, the next page per kind, one feed load per kind at a
// time, the category, and the search mode with its own lists. A reply from
// before a category change, or a search reply other than the latest one,
// changes nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "community/feed/ZYRCreateZYRModel.h"

inline constexpr int kZYRCreateZYRPageSize = 24;
inline constexpr const char* kZYRCreateZYRPageSizeText = "24";
inline constexpr int kZYRCreateZYRGroupSize = 3;
inline constexpr const char* kZYRCategoryPopular = "popular";
inline constexpr const char* kZYRCategoryLatest = "latest";

template <class Record>
using ZYRCreateZYRRecordList = std::vector<std::shared_ptr<Record>>;

// Consecutive runs of `rangeNumber` (the last one shorter); none for an
// empty list or a run length under 1.
template <class T>
std::vector<std::vector<T>> ZYRSplitArray(const std::vector<T>& array, int rangeNumber) {
    std::vector<std::vector<T>> out;
    if (rangeNumber < 1) return out;
    const auto n = static_cast<std::size_t>(rangeNumber);
    for (std::size_t at = 0; at < array.size(); at += n)
        out.emplace_back(array.begin() + static_cast<std::ptrdiff_t>(at),
                         array.begin() + static_cast<std::ptrdiff_t>(std::min(array.size(), at + n)));
    return out;
}

template <class Record>
struct ZYRCreateZYRKindLists {
    using List = ZYRCreateZYRRecordList<Record>;
    std::shared_ptr<List> feed = std::make_shared<List>();
    std::vector<List> feedGroups;
    std::shared_ptr<List> search = std::make_shared<List>();
    std::vector<List> searchGroups;
    int nextPage = 1;
    bool loading = false;
};

class ZYRCreateZYRFeedModel {
public:
    // A feed load that went out: its reply comes back with it.
    struct Load {
        ZYRCreateZYRContentType kind = ZYRCreateZYRContentTypePhoto;
        int page = 1;
        std::uint64_t generation = 0;
    };
    struct Search {
        ZYRCreateZYRContentType kind = ZYRCreateZYRContentTypePhoto;
        std::uint64_t generation = 0;
    };

    ZYRCreateZYRKindLists<ZYRCreateZYRPhotoModel> photos;
    ZYRCreateZYRKindLists<ZYRCreateZYRVideoModel> videos;
    bool enterSearchMode = false;

    // The next page of `kind`, marked running; none while one runs or for another kind.
    std::optional<Load> beginLoad(ZYRCreateZYRContentType kind);
    // The reply's records appended (a page without records still moves the
    // counter on); false for a stale reply, which changes nothing.
    bool loaded(const Load& load, const std::vector<std::shared_ptr<const ZYRCreateZYRPhotoModel>>& records);
    bool loaded(const Load& load, const std::vector<std::shared_ptr<const ZYRCreateZYRVideoModel>>& records);
    // The load is over and the counter kept: the next trigger asks the same page.
    void loadFailed(const Load& load);
    bool isLoading(ZYRCreateZYRContentType kind) const;
    int nextPage(ZYRCreateZYRContentType kind) const;

    // The category: 0 "popular", 1 "latest"; the word of another value is kept.
    unsigned categoryType() const { return categoryType_; }
    const std::string& categoryWord() const { return categoryWord_; }
    // Toggles the category: both feed lists emptied in place, both counters
    // back to 1, running loads forgotten, search mode over.
    void toggleCategory();
    void setCategory(unsigned type);

    // Search mode over (a search reply still on its way is dropped).
    void endSearchMode();
    // Search mode on, the kind's search lists emptied; none for another kind.
    std::optional<Search> beginSearch(ZYRCreateZYRContentType kind);
    bool searched(const Search& search, const std::vector<std::shared_ptr<const ZYRCreateZYRPhotoModel>>& records);
    bool searched(const Search& search, const std::vector<std::shared_ptr<const ZYRCreateZYRVideoModel>>& records);

    // The groups the grid shows for `kind` (search or feed by the mode).
    std::size_t groupCount(ZYRCreateZYRContentType kind) const;
    const ZYRCreateZYRRecordList<ZYRCreateZYRPhotoModel>* photoGroup(std::size_t index) const;
    const ZYRCreateZYRRecordList<ZYRCreateZYRVideoModel>* videoGroup(std::size_t index) const;
    // The list whose works the grid shows, for the pages.
    const std::shared_ptr<ZYRCreateZYRRecordList<ZYRCreateZYRPhotoModel>>& shownPhotos() const {
        return enterSearchMode ? photos.search : photos.feed;
    }
    const std::shared_ptr<ZYRCreateZYRRecordList<ZYRCreateZYRVideoModel>>& shownVideos() const {
        return enterSearchMode ? videos.search : videos.feed;
    }

private:
    template <class Record>
    bool append(ZYRCreateZYRKindLists<Record>& lists, const Load& load,
                const std::vector<std::shared_ptr<const Record>>& records);
    template <class Record>
    bool appendSearch(ZYRCreateZYRKindLists<Record>& lists, const Search& search,
                      const std::vector<std::shared_ptr<const Record>>& records);

    unsigned categoryType_ = 0;
    std::string categoryWord_ = kZYRCategoryPopular;
    std::uint64_t generation_ = 0;        // moves on at each category change
    std::uint64_t searchGeneration_ = 0;  // moves on at each search and when search mode ends
};
