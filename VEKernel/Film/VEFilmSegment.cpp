/*
 * Copies a base segment member by member, UUID included.
 */
#include "VEKernel/Film/VEFilmSegment.h"

std::shared_ptr<VEFilmSegment> VEFilmSegment::copy() const { return std::make_shared<VEFilmSegment>(*this); }
