#pragma once
// The thumbnail strip of the section and slot objects: tiles of the first
// record's aspect at the object's height across its width, the last one cut
// at the right edge, each showing the record nearest to the source time at
// its left edge (one forward pass over the time-ordered records). Tile views
// are reused and removed only when fewer than half of them are needed.

#include <functional>
#include <memory>
#include <vector>

#include "editor/ZYRVESingleThumbnail.h"
#include "ui/Geometry.h"
#include "ui/ImageView.h"

namespace zyrvetimeline {

using TileViews = std::vector<std::shared_ptr<ui::ImageView>>;

// `records` in index order; `size` the object's; new tiles go into `container`;
// `sourceTimeAt(x)` the source seconds shown at x points. No records, no
// width or a tile of no width leave the strip as it is.
void layoutThumbnailStrip(const std::vector<std::shared_ptr<ZYRVESingleThumbnail>>& records, TileViews& views,
                          ui::View& container, ui::Size size, const std::function<double(double x)>& sourceTimeAt);

}  // namespace zyrvetimeline
