#pragma once
// The camera's playback screen of the flight screen, least: a plain view
// with a notice and a back button until the playback subsystem. Back asks
// the camera to leave playback while the command link is connected (in the
// single and multiple preview modes 2 and 3 by the virtual button 6, else
// through the control channel) and runs the owner's back block without a
// link. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"

class ZYRPlayBackController : public ZYRViewController {
public:
    using Action = std::function<void()>;

    ZYRPlayBackController();
    std::string className() const override { return "ZYRPlayBackController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;

    void setBackButtonAction(Action action) { backButtonAction_ = std::move(action); }
    void setShowAlbumAction(Action action) { showAlbumAction_ = std::move(action); }
    const Action& backButtonAction() const { return backButtonAction_; }
    const Action& showAlbumAction() const { return showAlbumAction_; }

    void backAction();
    // The pilot opens the local album from playback.
    void albumAction();

    // The camera's playback mode (2 and 3: a photo or the grid of photos is previewed).
    unsigned playBackModeType() const { return playBackModeType_; }
    void setPlayBackModeType(unsigned mode) { playBackModeType_ = mode; }
    // The virtual buttons pressed, in order (until the playback subsystem sends them).
    const std::vector<unsigned>& virtualPresses() const { return virtualPresses_; }
    void doVirtualPress(unsigned button) { virtualPresses_.push_back(button); }

    // Tests replace the link's state (default: the service manager's connected bit).
    void setLinkConnectedProvider(std::function<bool()> provider) { linkConnectedProvider_ = std::move(provider); }

private:
    bool linkConnected() const;

    Action backButtonAction_;
    Action showAlbumAction_;
    unsigned playBackModeType_ = 0;
    std::vector<unsigned> virtualPresses_;
    std::function<bool()> linkConnectedProvider_;
};
