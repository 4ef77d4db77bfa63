/*
 * Copies titles and clears their layers; a copy shares its original's layer, so cleaning up one
 * empties both.
 */
#include "VEKernel/Film/VETextSegment.h"

#include "ui/Layer.h"

std::shared_ptr<VEFilmSegment> VETextSegment::copy() const {
    auto c = std::make_shared<VETextSegment>(*this);
    c->isMoving_ = false;
    return c;
}

void VETextSegment::cleanup() {
    if (layer_) layer_->setContents(nullptr);
}
