/*
 * Copies a music segment member by member, then clears its observer and activity flags.
 */
#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"

std::shared_ptr<VEFilmSegment> VEMusicSegment::copy() const {
    auto c = std::make_shared<VEMusicSegment>(*this);
    c->observer_.reset();
    c->fetching_ = false;
    c->isMoving_ = false;
    return c;
}
