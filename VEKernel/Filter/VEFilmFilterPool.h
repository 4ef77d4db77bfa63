#pragma once
// Lends filters of the GPU filter chain by kind name and takes them back,
// keeping up to three idle filters per kind (the last given back is lent
// first), so that steady playback makes no new filters. Shared by the
// compositor's threads and the main thread under one re-entrant lock.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "VEKernel/Film/VEGPUFilter.h"

class VEFilmFilterPool {
public:
    using FilterList = std::vector<std::shared_ptr<VEGPUFilter>>;
    static constexpr std::size_t kMaximumIdlePerKind = 3;

    // The process's pool (made once, whichever thread asks first).
    static VEFilmFilterPool& instance();
    VEFilmFilterPool() = default;

    // An idle filter of the kind (its targets removed, its settings the
    // look's own), else a new one;
    // null for a name of no kind.
    std::shared_ptr<VEGPUFilter> allocFilterByType(const std::string& kindName);
    // Kept while its kind's list holds fewer than three; null is ignored.
    void freeFilter(const std::shared_ptr<VEGPUFilter>& filter);
    void freeAllFilters();
    // A new, unconnected filter of the kind; null for an unknown name.
    std::shared_ptr<VEGPUFilter> privateAllocFilterByType(const std::string& kindName);

    std::map<std::string, FilterList> filtersListDic() const;
    void setFiltersListDic(std::map<std::string, FilterList> lists);

private:
    mutable std::recursive_mutex mutex_;
    std::map<std::string, FilterList> filtersListDic_;
};
