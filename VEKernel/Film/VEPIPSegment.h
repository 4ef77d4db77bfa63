#pragma once
// A picture-in-picture segment: a second video in a window over the video
// track. Kept, edited and stored; not drawn into the film.

#include <cstdint>
#include <memory>

#include "VEKernel/Film/VEVideoSegment.h"
#include "ui/Geometry.h"

namespace ui { class Layer; }

class VEPIPSegment : public VEVideoSegment {
public:
    static constexpr std::int32_t kDefaultStyle = 2;

    // The section copy plus the six fields here (the layer shared).
    std::shared_ptr<VEFilmSegment> copy() const override;

    bool isPortrait() const { return isPortrait_; }
    void setIsPortrait(bool v) { isPortrait_ = v; }
    std::int32_t style() const { return style_; }
    void setStyle(std::int32_t v) { style_ = v; }
    const std::shared_ptr<ui::Layer>& layer() const { return layer_; }
    void setLayer(std::shared_ptr<ui::Layer> v) { layer_ = std::move(v); }
    const ui::Size& windowScale() const { return windowScale_; }
    void setWindowScale(const ui::Size& v) { windowScale_ = v; }
    const ui::Point& position() const { return position_; }
    void setPosition(const ui::Point& v) { position_ = v; }
    const ui::Rect& visibleRect() const { return visibleRect_; }
    void setVisibleRect(const ui::Rect& v) { visibleRect_ = v; }

private:
    bool isPortrait_ = false;
    std::int32_t style_ = 0;
    std::shared_ptr<ui::Layer> layer_;
    ui::Size windowScale_;
    ui::Point position_;
    ui::Rect visibleRect_;
};
