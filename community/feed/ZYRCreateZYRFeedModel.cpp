/*
 * Holds the photo and video lists of the grid and decides which replies may still change them. A
 * begin call hands out a ticket with the kind and a generation number; the reply brings it back
 * and is applied if the number is still current. Feed and search count generations separately, and
 * a category change advances both. Accepted records are copied once, then put into a flat list for
 * the pages and into groups for the grid, so both refer to the same objects.
 */
#include "community/feed/ZYRCreateZYRFeedModel.h"

namespace {

// The feed's own records: the pages look a work up by identity in these lists.
template <class Record>
ZYRCreateZYRRecordList<Record> copied(const std::vector<std::shared_ptr<const Record>>& records) {
    ZYRCreateZYRRecordList<Record> out;
    out.reserve(records.size());
    // Null entries are dropped, so three records with one null give two copies, and groups are cut
    // from what remains.
    for (const auto& r : records)
        if (r) out.push_back(std::make_shared<Record>(*r));
    return out;
}

}  // namespace

std::optional<ZYRCreateZYRFeedModel::Load> ZYRCreateZYRFeedModel::beginLoad(ZYRCreateZYRContentType kind) {
    // The page number is handed out but not advanced; append does that, so a failed load repeats
    // its page. The loading flag stays set until append, loadFailed or setCategory clears it, so a
    // caller has to report failures too.
    auto start = [&](auto& lists) -> std::optional<Load> {
        if (lists.loading) return std::nullopt;
        lists.loading = true;
        return Load{kind, lists.nextPage, generation_};
    };
    if (kind == ZYRCreateZYRContentTypePhoto) return start(photos);
    if (kind == ZYRCreateZYRContentTypeVideo) return start(videos);
    return std::nullopt;
}

// A page of seven records gives groups of 3, 3 and 1. If the next page brings two, they form a
// group of their own and the group of 1 is not filled up.
template <class Record>
bool ZYRCreateZYRFeedModel::append(ZYRCreateZYRKindLists<Record>& lists, const Load& load,
                                   const std::vector<std::shared_ptr<const Record>>& records) {
    // This test comes before the flag is cleared: after a category change the flag may belong to a
    // newer load, and clearing it would let a second one start beside it.
    if (load.generation != generation_) return false;
    lists.loading = false;
    ++lists.nextPage;
    if (records.empty()) return true;
    auto page = copied(records);
    lists.feed->insert(lists.feed->end(), page.begin(), page.end());
    // Cut per page: a group never spans two pages.
    for (auto& group : ZYRSplitArray(page, kZYRCreateZYRGroupSize)) lists.feedGroups.push_back(std::move(group));
    return true;
}

bool ZYRCreateZYRFeedModel::loaded(const Load& load,
                                   const std::vector<std::shared_ptr<const ZYRCreateZYRPhotoModel>>& records) {
    return load.kind == ZYRCreateZYRContentTypePhoto && append(photos, load, records);
}

bool ZYRCreateZYRFeedModel::loaded(const Load& load,
                                   const std::vector<std::shared_ptr<const ZYRCreateZYRVideoModel>>& records) {
    return load.kind == ZYRCreateZYRContentTypeVideo && append(videos, load, records);
}

void ZYRCreateZYRFeedModel::loadFailed(const Load& load) {
    if (load.generation != generation_) return;
    if (load.kind == ZYRCreateZYRContentTypePhoto) photos.loading = false;
    if (load.kind == ZYRCreateZYRContentTypeVideo) videos.loading = false;
}

bool ZYRCreateZYRFeedModel::isLoading(ZYRCreateZYRContentType kind) const {
    return kind == ZYRCreateZYRContentTypePhoto ? photos.loading
                                                : kind == ZYRCreateZYRContentTypeVideo && videos.loading;
}

// Kinds other than video get the photo counter.
int ZYRCreateZYRFeedModel::nextPage(ZYRCreateZYRContentType kind) const {
    return kind == ZYRCreateZYRContentTypeVideo ? videos.nextPage : photos.nextPage;
}

void ZYRCreateZYRFeedModel::setCategory(unsigned type) {
    categoryType_ = type;
    if (type == 0) categoryWord_ = kZYRCategoryPopular;
    else if (type == 1) categoryWord_ = kZYRCategoryLatest;
    // The reset below frees the loading flags while old replies may still be on their way. The new
    // number keeps those out: a load begun at generation 0 is refused once this is 1.
    ++generation_;
    endSearchMode();
    auto reset = [](auto& lists) {
        lists.feed->clear();  // in place: the pages hold these lists
        lists.feedGroups.clear();
        lists.nextPage = 1;
        lists.loading = false;
    };
    reset(photos);
    reset(videos);
}

// The search lists keep their records until the next beginSearch; the grid just stops reading
// them.
void ZYRCreateZYRFeedModel::endSearchMode() {
    enterSearchMode = false;
    ++searchGeneration_;
}

// Values other than 0 go back to 0, so 2 leads to "popular".
void ZYRCreateZYRFeedModel::toggleCategory() { setCategory(categoryType_ == 0 ? 1 : 0); }

// The lists of both kinds are emptied before the kind is checked, so an unknown kind still leaves
// search mode on, with nothing to show and no ticket.
std::optional<ZYRCreateZYRFeedModel::Search> ZYRCreateZYRFeedModel::beginSearch(ZYRCreateZYRContentType kind) {
    enterSearchMode = true;
    photos.search->clear();
    videos.search->clear();
    photos.searchGroups.clear();
    videos.searchGroups.clear();
    ++searchGeneration_;
    if (kind != ZYRCreateZYRContentTypePhoto && kind != ZYRCreateZYRContentTypeVideo) return std::nullopt;
    return Search{kind, searchGeneration_};
}

// A reply does not use up its ticket: a second one for the same search is appended after the
// first.
template <class Record>
bool ZYRCreateZYRFeedModel::appendSearch(ZYRCreateZYRKindLists<Record>& lists, const Search& search,
                                         const std::vector<std::shared_ptr<const Record>>& records) {
    if (search.generation != searchGeneration_ || !enterSearchMode) return false;
    auto page = copied(records);
    lists.search->insert(lists.search->end(), page.begin(), page.end());
    for (auto& group : ZYRSplitArray(page, kZYRCreateZYRGroupSize)) lists.searchGroups.push_back(std::move(group));
    return true;
}

bool ZYRCreateZYRFeedModel::searched(const Search& search,
                                     const std::vector<std::shared_ptr<const ZYRCreateZYRPhotoModel>>& records) {
    return search.kind == ZYRCreateZYRContentTypePhoto && appendSearch(photos, search, records);
}

bool ZYRCreateZYRFeedModel::searched(const Search& search,
                                     const std::vector<std::shared_ptr<const ZYRCreateZYRVideoModel>>& records) {
    return search.kind == ZYRCreateZYRContentTypeVideo && appendSearch(videos, search, records);
}

std::size_t ZYRCreateZYRFeedModel::groupCount(ZYRCreateZYRContentType kind) const {
    if (kind == ZYRCreateZYRContentTypePhoto)
        return (enterSearchMode ? photos.searchGroups : photos.feedGroups).size();
    if (kind == ZYRCreateZYRContentTypeVideo)
        return (enterSearchMode ? videos.searchGroups : videos.feedGroups).size();
    return 0;
}

// The pointer leads into the group vector, so use it at once: a further page, a new search or a
// category change can invalidate it. An index past the end gives null.
const ZYRCreateZYRRecordList<ZYRCreateZYRPhotoModel>* ZYRCreateZYRFeedModel::photoGroup(std::size_t index) const {
    const auto& groups = enterSearchMode ? photos.searchGroups : photos.feedGroups;
    return index < groups.size() ? &groups[index] : nullptr;
}

const ZYRCreateZYRRecordList<ZYRCreateZYRVideoModel>* ZYRCreateZYRFeedModel::videoGroup(std::size_t index) const {
    const auto& groups = enterSearchMode ? videos.searchGroups : videos.feedGroups;
    return index < groups.size() ? &groups[index] : nullptr;
}
