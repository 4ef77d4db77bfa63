#pragma once
// One preview job of the filter picker: renders a picture through its look
// off the main thread and hands the result to its cell on the main queue.

#include <memory>

#include "editor/ZYRVEFilterObject.h"
#include "ui/Image.h"

class ZYRVEFilterImageCell;

class ZYRVEFilterRenderOperation {
public:
    ZYRVEFilterRenderOperation(ZYRVEFilterObject filter, std::shared_ptr<ZYRVEFilterImageCell> cell)
        : filter_(std::move(filter)), cell_(std::move(cell)) {}

    // On any thread, once: the cell goes with the result to the main queue,
    // so the job never drops the last hold on a view off the main thread.
    void renderImageToCell(const std::shared_ptr<ui::Image>& picture);

    const ZYRVEFilterObject& filter() const { return filter_; }
    const std::shared_ptr<ZYRVEFilterImageCell>& cell() const { return cell_; }

private:
    ZYRVEFilterObject filter_;
    std::shared_ptr<ZYRVEFilterImageCell> cell_;
};
