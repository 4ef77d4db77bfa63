/*
 * Gives callers one shared client object for the album requests.
 */
#include "community/account/ZYRAlbumAPIClient.h"

std::shared_ptr<ZYRAlbumAPIClient> ZYRAlbumAPIClient::sharedClient() { return fnd::singleton<ZYRAlbumAPIClient>(); }
