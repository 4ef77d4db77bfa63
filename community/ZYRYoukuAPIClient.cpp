/*
 * Hands out the one app-wide client through the singleton helper.
 */
#include "community/ZYRYoukuAPIClient.h"

std::shared_ptr<ZYRYoukuAPIClient> ZYRYoukuAPIClient::sharedClient() { return fnd::singleton<ZYRYoukuAPIClient>(); }
