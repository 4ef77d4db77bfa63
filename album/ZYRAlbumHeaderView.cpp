/*
 * Builds a section header from its layout resource, whose content view gives the header its size
 * and then stretches with it.
 */
#include "album/ZYRAlbumHeaderView.h"

#include "ui/Label.h"
#include "ui/LayoutResource.h"

ZYRAlbumHeaderView::ZYRAlbumHeaderView() {
    setAutoresizesSubviews(true);
    ui::OutletRegistry outlets(this, className());
    outlets.outlet("timeLabel", timeLabel_);
    auto loaded = ui::LayoutResource::loadForView("ZYRAlbumHeaderView", &outlets);
    if (auto content = loaded.contentView()) {
        // Sized before the content is added, so both start out equally large.
        setFrame(content->frame());
        content->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        addSubview(content);
    }
}
