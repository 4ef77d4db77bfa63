#pragma once
// What the three marker annotation views share: their content view made from
// its layout, added as their only subview; the annotation view keeps its
// origin and takes the content's size. A content view whose layout is missing
// leaves the marker empty (the console says why), never a crash.

#include <memory>

#include "ZYRWidget/ZYRView.h"
#include "geo/MapAnnotation.h"

template <class Content>
std::shared_ptr<Content> ZYRAddMarkerContent(geo::MapAnnotationView& host) {
    auto content = ZYRView::create<Content>();
    if (!content) return nullptr;
    const ui::Rect f = host.frame();
    host.setFrame({f.origin, content->frame().size});
    content->setFrame({{0, 0}, content->frame().size});
    host.addSubview(content);
    return content;
}
