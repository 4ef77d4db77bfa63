#pragma once
// The second video site's share-sheet entry, "Youku", offered by the album
// screens for a single film. Choosing it checks the network and that no
// upload runs at either site, then marks the client as chosen for the film
// and presents the share form in a navigation controller over the screen
// that made it (the album screen then leaves its selection mode). Main thread.

#include <string>

#include "community/sharing/ZYRVideoShareActivity.h"

class YoukuActivity final : public ZYRVideoShareActivity {
public:
    static constexpr const char* kActivityType = "YoukuActivity";
    static constexpr const char* kActivityTitle = "Youku";
    static constexpr const char* kImageName = "youku_icon.png";
    static constexpr const char* kShareEvent = "UserCenter_AlbumView_ShareView_Button_ShareVideoToYouku";
    // The share category.
    static constexpr int activityCategory() { return 1; }

    std::string activityType() const override { return kActivityType; }
    std::string activityTitle() const override { return kActivityTitle; }
    ui::ImagePtr activityImage() const override;
    void performActivity() override;

private:
    // With the film found in the library (main thread).
    void presentForm(const std::string& contentUrl, double fileSize);
};
