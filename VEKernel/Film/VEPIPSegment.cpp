/*
 * Copies all fields, then has copyVideoFieldsInto complete the video part.
 */
#include "VEKernel/Film/VEPIPSegment.h"

std::shared_ptr<VEFilmSegment> VEPIPSegment::copy() const {
    auto c = std::make_shared<VEPIPSegment>(*this);
    copyVideoFieldsInto(*c);
    return c;
}
