/*
 * Keeps one shared flight-controller logic object, obtained through fnd::singleton.
 */
#include "aircraft/ZYRMCLogic.h"

#include "fnd/Singleton.h"

std::shared_ptr<ZYRMCLogic> ZYRMCLogic::sharedInstance() { return fnd::singleton<ZYRMCLogic>(); }

ZYRMCLogic::ZYRMCLogic() = default;

ZYRMCLogic::~ZYRMCLogic() = default;
