#include "media/ZYRPlaybackLogic.h"

#include "fnd/Singleton.h"

std::shared_ptr<ZYRPlaybackLogic> ZYRPlaybackLogic::sharedInstance() { return fnd::singleton<ZYRPlaybackLogic>(); }

ZYRPlaybackLogic::ZYRPlaybackLogic() = default;

ZYRPlaybackLogic::~ZYRPlaybackLogic() = default;
