#include "VEKernel/Film/VEPIPStyleMaker.h"

#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEPIPSegment.h"

std::shared_ptr<VEPIPStyleMaker> VEPIPStyleMaker::generatorWithProject(const std::shared_ptr<VEFilmProject>& project) {
    auto maker = std::make_shared<VEPIPStyleMaker>();
    maker->setProject(project);
    return maker;
}

void VEPIPStyleMaker::makePropertyForSegment(VEPIPSegment&) {}
