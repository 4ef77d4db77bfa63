#pragma once
// Full-screen tutorial pictures laid over the flight screen the first time
// the pilot meets it: three pages for the live view (FPV), one for the
// ground station and one for playback's multiple-edit mode. Each shows
// while the remote controller is connected, until the pilot has tapped
// through it once; the flags live in user defaults. A tutorial waits while
// the pre-flight check list is on screen (it would show through the list and
// point at the top bar the list hides): one on screen when the list opens
// goes, unseen, and the flight screen lays it again once the list closes.
// Main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fnd/Observation.h"

namespace ui {
class View;
class ImageView;
class TapGestureRecognizer;
}  // namespace ui

namespace fnd {
class SingletonRegistry;
}

inline constexpr const char* kZYRFinishShownFPVTutorial = "FinishShownFPVTutorial";
inline constexpr const char* kZYRFinishShownGroundStationTutorial = "FinishShownGroundStationTutorial";
inline constexpr const char* kZYRFinishShownMultipleEditPlaybackTutorial = "FinishShownMultipleEditPlaybackTutorial";
inline constexpr const char* kZYRFinishShownSinglePlaybackTutorial = "FinishShownSinglePlaybackTutorial";
inline constexpr const char* kZYRFinishShownMultiplePreviewPlaybackTutorial =
    "FinishShownMultiplePreviewPlaybackTutorial";

class ZYRTutorialManager {
public:
    // currentViewType
    enum ViewType : unsigned { ViewNone = 0, ViewFPV = 1, ViewGroundStation = 2, ViewPlayback = 3 };
    // currentTutorialType
    enum TutorialType : unsigned { TutorialFPV = 0, TutorialPlayback = 1, TutorialGroundStation = 2 };
    static constexpr unsigned kPlaybackMultipleEdit = 2;

    static std::shared_ptr<ZYRTutorialManager> sharedInstance();
    ~ZYRTutorialManager();

    unsigned currentViewType() const { return currentViewType_; }
    void setCurrentViewType(unsigned type) { currentViewType_ = type; }
    unsigned currentTutorialType() const { return currentTutorialType_; }
    unsigned currentPlaybackTutorialType() const { return currentPlaybackTutorialType_; }
    // The flag of the tutorial on screen, empty when none.
    const std::string& currentTutorialKey() const { return currentTutorialKey_; }
    const std::vector<std::shared_ptr<ui::ImageView>>& fpvTutorialImageArray() const { return fpvTutorialImageArray_; }
    int fpvTutorialCount() const { return fpvTutorialCount_; }
    const std::shared_ptr<ui::View>& bgView() const { return bgView_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapGesture() const { return tapGesture_; }
    // The flight-screen container's view (held weakly).
    std::shared_ptr<ui::View> mainControllerView() const { return mainControllerView_.lock(); }
    void setMainControllerView(const std::shared_ptr<ui::View>& view) { mainControllerView_ = view; }

    // Lay a tutorial over the view when it is due (the link is connected,
    // the screen matches, it is not on screen already and not yet seen).
    void fpvTutorialViewLayoutInView(const std::shared_ptr<ui::View>& view);
    void groundStationTutorialViewLayoutInView(const std::shared_ptr<ui::View>& view);
    void playBackTutorialViewLayoutInView(const std::shared_ptr<ui::View>& view, unsigned type);
    // The tap: the next FPV page, or the end of the tutorial on screen.
    void showTutorialView();

    // YES when any of the five flags is set.
    bool checkIfShownTutorial() const;
    void enableTutorial();   // every flag NO: each tutorial shows again
    void disableTutorial();  // every flag YES

    // The bundle picture name for a tutorial's base ("tutorial_fpvTips1_image",
    // "tutorial_gsTips_image") in the device's language and screen class;
    // empty when that combination has no pictures.
    static std::string pictureName(const std::string& base);
    // Whether the command link is up (default: the service manager's
    // connected bit); tests give their own.
    void setLinkConnectedProvider(std::function<bool()> provider) { linkConnectedProvider_ = std::move(provider); }

private:
    friend class fnd::SingletonRegistry;
    ZYRTutorialManager();
    void setUp(const std::weak_ptr<ZYRTutorialManager>& self);
    bool linkConnected() const;
    // Whether a tutorial may be laid over the view now (no check list over its screen).
    bool screenIsFree(const std::shared_ptr<ui::View>& view) const;
    // A check list opened over the tutorial on screen: the tutorial goes, unseen.
    void giveWayToCheckList();
    void layout(const std::shared_ptr<ui::View>& view, const std::shared_ptr<ui::ImageView>& page);
    void layPage(const std::shared_ptr<ui::ImageView>& page);
    void removePages();
    void endTutorial(const char* flag);
    std::shared_ptr<ui::ImageView> pictureView(const std::string& base) const;

    unsigned currentViewType_ = ViewNone;
    unsigned currentTutorialType_ = TutorialFPV;
    unsigned currentPlaybackTutorialType_ = 0;
    std::string currentTutorialKey_;
    std::vector<std::shared_ptr<ui::ImageView>> fpvTutorialImageArray_;
    // The pages' pictures, set on a page only while it is laid (a megabyte each, seen once).
    std::vector<std::string> fpvTutorialPictures_;
    int fpvTutorialCount_ = 0;
    std::shared_ptr<ui::View> bgView_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
    std::weak_ptr<ui::View> mainControllerView_;
    std::function<bool()> linkConnectedProvider_;
    fnd::Observation panelsToken_;
};
