/*
 * Keeps one shared gimbal logic object, created and held through fnd::singleton.
 */
#include "aircraft/ZYRGimbalLogic.h"

#include "fnd/Singleton.h"

std::shared_ptr<ZYRGimbalLogic> ZYRGimbalLogic::sharedInstance() { return fnd::singleton<ZYRGimbalLogic>(); }

ZYRGimbalLogic::ZYRGimbalLogic() = default;

ZYRGimbalLogic::~ZYRGimbalLogic() = default;
