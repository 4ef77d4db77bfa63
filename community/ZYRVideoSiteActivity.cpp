#include "community/ZYRVideoSiteActivity.h"

#include "fnd/ThreadCheck.h"
#include "ui/Strings.h"

std::string ZYRVideoSiteActivity::activityTitle() const { return ui::localizedString(titleKey_); }

ui::ImagePtr ZYRVideoSiteActivity::activityImage() const { return ui::Image::named(imageName_); }

void ZYRVideoSiteActivity::setupUI() {
    ZYR_ASSERT_MAIN_THREAD();
    // The photo-library lookup comes with the share form; nothing to make yet.
    isSetUp_ = true;
}

void ZYRVideoSiteActivity::performActivity() {
    ZYR_ASSERT_MAIN_THREAD();
    // Only recorded: the network and running-upload checks and the share form
    // come with the site's upload, so the pilot sees nothing happen yet.
    ++performedCount_;
}
