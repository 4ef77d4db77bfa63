#pragma once
// An empty view that layouts may name.

#include "ZYRWidget/ZYRView.h"

class ZYRPlaybackPositionView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRPlaybackPositionView"; }
};
