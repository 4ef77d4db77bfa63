/*
 * Creates projects under a fresh UUID and copies them; a copy keeps the original's UUID.
 */
#include "VEKernel/Film/VEFilmProject.h"

#include "VEKernel/Helper/VEHelper.h"

VEFilmProject::VEFilmProject() : UUID_(VEHelper::createUUID()) {}

std::shared_ptr<VEFilmProject> VEFilmProject::copy() const {
    auto c = std::make_shared<VEFilmProject>(*this);
    c->latest_ = false;
    return c;
}
