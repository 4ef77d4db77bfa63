/*
 * Hands the shared video-site activity base one fixed set of type, title and icon strings, and
 * adds nothing else.
 */
#pragma once
// The first video site's share-sheet entry.

#include "community/ZYRVideoSiteActivity.h"

class YoutubeActivity final : public ZYRVideoSiteActivity {
public:
    static constexpr const char* kActivityType = "YouTubeActivity";
    static constexpr const char* kImageName = "youtube";
    YoutubeActivity() : ZYRVideoSiteActivity(kActivityType, "shareActivity_youtube_title", kImageName) {}
};
