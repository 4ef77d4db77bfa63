/*
 * Copies video sections and derives their thumbnail width from the render size.
 */
#include "VEKernel/Film/VEVideoSegment.h"

std::shared_ptr<VEFilmSegment> VEVideoSegment::copy() const {
    auto c = std::make_shared<VEVideoSegment>(*this);
    copyVideoFieldsInto(*c);
    return c;
}

void VEVideoSegment::copyVideoFieldsInto(VEVideoSegment& c) const {
    c.isMoving_ = false;
    // The copy constructor only shared the pointer; a separate filter keeps changes to one
    // section's filter off the other.
    c.filter_ = filter_ ? filter_->copy() : nullptr;
}

float VEVideoSegment::thumbW() const {
    if (renderSize_.height == 0) return 0;
    // 1920 x 1080 with a thumbnail height of 90 gives 160.
    return float(renderSize_.width * thumbH_ / renderSize_.height);
}
