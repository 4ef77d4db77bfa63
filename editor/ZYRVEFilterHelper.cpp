/*
 * Builds the list of looks once and renders still pictures through filters borrowed from the
 * engine's pool. A render asks the kernel for the look's description, borrows a filter of that
 * type, configures it, runs the picture through its chain and gives the filter back. Where a step
 * yields nothing, the caller gets a plain copy of the picture instead.
 */
#include "editor/ZYRVEFilterHelper.h"

#include <string>

#include "VEKernel/Film/VEFilmFilter.h"
#include "VEKernel/Filter/VEChainFilter.h"
#include "VEKernel/Filter/VEFilmFilterPool.h"
#include "VEKernel/VEKernel.h"
#include "fnd/Singleton.h"
#include "gl/Image.h"
#include "gl/filters/Sources.h"
#include "ui/Strings.h"

namespace {

std::shared_ptr<ui::Image> unfilteredCopy(const ui::Image& picture) {
    const auto rgba = picture.rgbaBytes();
    return ui::Image::fromRGBA(rgba.data(), picture.pixelWidth(), picture.pixelHeight(), 0, picture.scale());
}

}  // namespace

std::shared_ptr<ZYRVEFilterHelper> ZYRVEFilterHelper::instance() { return fnd::singleton<ZYRVEFilterHelper>(); }

const std::vector<ZYRVEFilterObject>& ZYRVEFilterHelper::getFilterList() {
    // Concurrent first callers wait here until the list is full; it is not rebuilt later, so the
    // returned reference stays usable.
    std::call_once(loaded_, [this] { loadFilters(); });
    return filterList_;
}

void ZYRVEFilterHelper::loadFilters() {
    filterList_.clear();
    for (std::int32_t type = 0; type < kFilterCount; ++type) {
        // A type without a class name still gets its entry, which keeps position and type equal in
        // the list.
        const std::string className = VEFilmFilter::getFilterClassName(unsigned(type)).value_or(std::string());
        filterList_.emplace_back(type, className, ui::localizedString(kFilterNameKeyPrefix + className));
    }
}

std::shared_ptr<ui::Image> ZYRVEFilterHelper::render(const std::shared_ptr<ui::Image>& picture,
                                                     const ZYRVEFilterObject* filter) {
    if (!picture) return nullptr;
    if (!filter || filter->filterType() == 0) return unfilteredCopy(*picture);
    // A negative type is past the list: a description without a class name.
    const auto description = VEKernel::defaultKernel()->createFilterWithType(unsigned(filter->filterType()));
    auto& pool = VEFilmFilterPool::instance();
    const auto lent = description ? pool.allocFilterByType(description->filterType()) : nullptr;
    auto* chain = lent ? VEChainFilter::of(*lent) : nullptr;
    // Reached without a description, without a lent filter, or with one that is not a chain; only
    // in the last case is there a filter to give back.
    if (!chain) {
        pool.freeFilter(lent);
        return unfilteredCopy(*picture);
    }
    if (description->filterParamSet()) description->filterParamSet()->configureFilter(*lent);

    gl::Image still;
    still.width = picture->pixelWidth();
    still.height = picture->pixelHeight();
    still.rgba = picture->rgbaBytes();
    still.scale = picture->scale();
    const auto filtered = gl::filterStillImage(still, chain->chainFilter());
    // Given back before the result is checked, so a failed render returns its filter too.
    pool.freeFilter(lent);
    if (!filtered) return unfilteredCopy(*picture);
    return ui::Image::fromRGBA(filtered->rgba.data(), filtered->width, filtered->height, 0, filtered->scale);
}
