/*
 * Supplies the shared video-site activity base with this site's type, title and icon strings, and
 * adds no behaviour.
 */
#pragma once
// The second video site's share-sheet entry.

#include "community/ZYRVideoSiteActivity.h"

class YoukuActivity final : public ZYRVideoSiteActivity {
public:
    static constexpr const char* kActivityType = "YoukuActivity";
    static constexpr const char* kImageName = "youku_icon";
    YoukuActivity() : ZYRVideoSiteActivity(kActivityType, "shareActivity_youku_title", kImageName) {}
};
