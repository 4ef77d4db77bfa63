/*
 * Renders one look's preview on the calling thread and posts the image to its cell on the main
 * queue.
 */
#include "editor/ZYRVEFilterRenderOperation.h"

#include "dispatch/Dispatch.h"
#include "editor/ZYRVEFilterHelper.h"
#include "editor/ZYRVEFilterImageCell.h"

void ZYRVEFilterRenderOperation::renderImageToCell(const std::shared_ptr<ui::Image>& picture) {
    // Taking the cell out makes a second run return at once.
    auto cell = std::move(cell_);
    if (!cell) return;
    auto image = ZYRVEFilterHelper::instance()->render(picture, &filter_);
    dispatch::asyncMain([cell = std::move(cell), image = std::move(image)]() mutable {
        cell->setThumbnailImage(std::move(image));
    });
}
