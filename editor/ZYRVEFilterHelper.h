#pragma once
// The editor's eight looks in type order, built once, and the routine that
// gives a still picture one of them through a filter lent by the engine's
// pool. `render` runs on the preview threads (any thread, several at once);
// the list is built on first use, by the picker on the main thread. The
// kernel, whose filter descriptions `render` asks for, is started by the
// editor screen on the main thread before any preview.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "editor/ZYRVEFilterObject.h"
#include "ui/Image.h"

class ZYRVEFilterHelper {
public:
    // The key of a look's name: this followed by its filter class name.
    static constexpr const char* kFilterNameKeyPrefix = "ve_filter_";
    static constexpr std::int32_t kFilterCount = 8;

    // The process's one helper, made on the first call (any thread).
    static std::shared_ptr<ZYRVEFilterHelper> instance();

    // The eight looks, type 0 (none) first.
    const std::vector<ZYRVEFilterObject>& getFilterList();

    // A new picture: the input through the look, or an unfiltered copy for
    // no look, type 0, a look whose filter the pool cannot make or a picture
    // the chain cannot take. Null only for no picture.
    std::shared_ptr<ui::Image> render(const std::shared_ptr<ui::Image>& picture, const ZYRVEFilterObject* filter);

private:
    void loadFilters();

    std::once_flag loaded_;
    std::vector<ZYRVEFilterObject> filterList_;
};
