/*
 * Puts a node's own effect, light and matrices on its model right before drawing, since another
 * node sharing the model may have replaced them.
 */
#include "map/editor3d/ZYRModelNode.h"

ZYRModelNode::ZYRModelNode() : effect_(std::make_shared<scene::BaseEffect>()) {}

void ZYRModelNode::draw() {
    if (!model_) return;
    model_->setEffect(effect_);
    effect_->light0().enabled = true;
    effect_->light0().diffuseColor = kDiffuseColor;
    const scene::Vec3 at = location();
    model_->setModelViewMatrix(scene::translate(modelViewMatrix(), at.x, at.y, at.z));
    model_->setProjectionMatrix(projectionMatrix());
    model_->draw();
}
