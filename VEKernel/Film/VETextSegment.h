#pragma once
// A title on the title track.

#include <cstdint>
#include <memory>
#include <string>

#include "VEKernel/Film/VEFilmSegment.h"

namespace ui { class Layer; }

class VETextSegment : public VEFilmSegment {
public:
    // The base copy plus text, style and the same layer; `isMoving` NO.
    std::shared_ptr<VEFilmSegment> copy() const override;
    // Lets go of the layer's picture.
    void cleanup() override;

    const std::string& text() const { return text_; }
    void setText(std::string v) { text_ = std::move(v); }
    std::int32_t style() const { return style_; }
    void setStyle(std::int32_t v) { style_ = v; }
    const std::shared_ptr<ui::Layer>& layer() const { return layer_; }
    void setLayer(std::shared_ptr<ui::Layer> v) { layer_ = std::move(v); }
    bool isMoving() const { return isMoving_; }
    void setIsMoving(bool v) { isMoving_ = v; }

private:
    std::string text_;
    std::int32_t style_ = 0;
    std::shared_ptr<ui::Layer> layer_;
    bool isMoving_ = false;
};
