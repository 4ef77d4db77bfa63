/*
 * Reuses idle filters through per-kind lists, all under one lock. A request pops the back of its
 * kind's list, or goes to VEChainFilter::makeFilter when that list is empty or absent; a return
 * pushes onto the back. The first filter made for a kind opens its list, and returns are kept only
 * for kinds that have one.
 */
#include "VEKernel/Filter/VEFilmFilterPool.h"

#include "VEKernel/Filter/VEChainFilter.h"

VEFilmFilterPool& VEFilmFilterPool::instance() {
    static VEFilmFilterPool pool;
    return pool;
}

std::shared_ptr<VEGPUFilter> VEFilmFilterPool::allocFilterByType(const std::string& kindName) {
    std::lock_guard lock(mutex_);
    auto it = filtersListDic_.find(kindName);
    if (it != filtersListDic_.end() && !it->second.empty()) {
        auto filter = std::move(it->second.back());
        it->second.pop_back();
        if (auto* chain = VEChainFilter::of(*filter)) {
            chain->chainFilter()->removeAllTargets();
            chain->resetSettings();
        }
        return filter;
    }
    auto filter = privateAllocFilterByType(kindName);
    // Opens the kind's list, without which freeFilter keeps nothing; a name that makes no filter
    // adds no entry.
    if (filter && it == filtersListDic_.end()) filtersListDic_[kindName];
    return filter;
}

void VEFilmFilterPool::freeFilter(const std::shared_ptr<VEGPUFilter>& filter) {
    if (!filter) return;
    std::lock_guard lock(mutex_);
    auto it = filtersListDic_.find(filter->kindName());
    // After freeAllFilters no kind has a list, so a filter still on loan is not kept until its
    // kind is made anew.
    if (it == filtersListDic_.end() || it->second.size() >= kMaximumIdlePerKind) return;
    it->second.push_back(filter);
}

void VEFilmFilterPool::freeAllFilters() {
    std::lock_guard lock(mutex_);
    for (auto& entry : filtersListDic_) entry.second.clear();
    filtersListDic_.clear();
}

std::shared_ptr<VEGPUFilter> VEFilmFilterPool::privateAllocFilterByType(const std::string& kindName) {
    if (kindName.empty()) return nullptr;
    return VEChainFilter::makeFilter(kindName);
}

std::map<std::string, VEFilmFilterPool::FilterList> VEFilmFilterPool::filtersListDic() const {
    std::lock_guard lock(mutex_);
    return filtersListDic_;
}

void VEFilmFilterPool::setFiltersListDic(std::map<std::string, FilterList> lists) {
    std::lock_guard lock(mutex_);
    filtersListDic_ = std::move(lists);
}
