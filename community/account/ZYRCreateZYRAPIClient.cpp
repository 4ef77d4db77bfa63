/*
 * Gives feed, search and comment callers the same client object.
 */
#include "community/account/ZYRCreateZYRAPIClient.h"

std::shared_ptr<ZYRCreateZYRAPIClient> ZYRCreateZYRAPIClient::sharedClient() {
    return fnd::singleton<ZYRCreateZYRAPIClient>();
}
