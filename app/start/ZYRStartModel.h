#pragma once
// What the start screen says, without UI code: the application's name and
// version and the state of the link to the remote controller, as texts of
// the default string table.

#include <string>

class ZYRStartModel {
public:
    enum class LinkState { Connecting, Connected };

    ZYRStartModel(std::string appName, std::string version, LinkState state = LinkState::Connecting);

    LinkState linkState() const { return linkState_; }
    // True when the state changed (the screen redraws only then).
    bool setLinkState(LinkState state);

    const std::string& titleText() const { return appName_; }
    std::string versionText() const;
    std::string linkText() const;
    // The activity indicator spins while the link is not up.
    bool isWaiting() const { return linkState_ == LinkState::Connecting; }

    // The string-table keys the model shows (a test checks each has a text).
    static constexpr const char* kVersionFormatKey = "start_version_format";
    static constexpr const char* kConnectingKey = "start_link_connecting";
    static constexpr const char* kConnectedKey = "start_link_connected";

private:
    std::string appName_;
    std::string version_;
    LinkState linkState_;
};
