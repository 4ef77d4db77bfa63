/*
 * Holds the name, version and link state, and looks the localized texts up on each call.
 */
#include "app/start/ZYRStartModel.h"

#include "fnd/Format.h"
#include "ui/Strings.h"

ZYRStartModel::ZYRStartModel(std::string appName, std::string version, LinkState state)
    : appName_(std::move(appName)), version_(std::move(version)), linkState_(state) {}

bool ZYRStartModel::setLinkState(LinkState state) {
    if (state == linkState_) return false;
    linkState_ = state;
    return true;
}

std::string ZYRStartModel::versionText() const {
    // The localized string is itself the format, so each translation needs a place for the
    // version.
    return fnd::format(ui::localizedString(kVersionFormatKey), version_);
}

std::string ZYRStartModel::linkText() const {
    return ui::localizedString(linkState_ == LinkState::Connected ? kConnectedKey : kConnectingKey);
}
