#pragma once
// A node that draws a (possibly shared) mesh at its location, lit by light
// 0 with a diffuse colour of (0.3, 0, 0.7, 1).

#include <memory>

#include "map/editor3d/ZYR3DModel.h"
#include "map/editor3d/ZYR3DNode.h"

class ZYRModelNode : public ZYR3DNode {
public:
    ZYRModelNode();

    const std::shared_ptr<ZYR3DModel>& model() const { return model_; }
    void setModel(std::shared_ptr<ZYR3DModel> model) { model_ = std::move(model); }
    const std::shared_ptr<scene::BaseEffect>& effect() const { return effect_; }

    // Gives the model this node's effect and placement (model-view
    // translated by location) and draws it; nothing without a model.
    void draw() override;

    static constexpr scene::Vec4 kDiffuseColor{0.3f, 0.0f, 0.7f, 1.0f};

private:
    std::shared_ptr<ZYR3DModel> model_;
    std::shared_ptr<scene::BaseEffect> effect_;
};
