#include "remote/ZYRRCLogic.h"

#include "fnd/Singleton.h"

std::shared_ptr<ZYRRCLogic> ZYRRCLogic::sharedInstance() { return fnd::singleton<ZYRRCLogic>(); }

ZYRRCLogic::ZYRRCLogic() = default;

ZYRRCLogic::~ZYRRCLogic() = default;
