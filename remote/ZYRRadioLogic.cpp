#include "remote/ZYRRadioLogic.h"

#include "fnd/Singleton.h"

std::shared_ptr<ZYRRadioLogic> ZYRRadioLogic::sharedInstance() { return fnd::singleton<ZYRRadioLogic>(); }

ZYRRadioLogic::ZYRRadioLogic() = default;

ZYRRadioLogic::~ZYRRadioLogic() = default;
