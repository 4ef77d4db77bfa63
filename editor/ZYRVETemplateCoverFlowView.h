#pragma once
// The editor's template strip: the none card, then one card per template of
// the loader (made once, never removed), an apply button and a bottom line
// with the chosen template's name, the music's position and its length. A
// tap on a card chooses it and previews its music; the line follows the
// music every 0.5 s while it plays. Loaded from its layout. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "editor/ZYRVETemplateSelectDelegate.h"
#include "ui/CollectionView.h"

class ZYRVETemplateCell;
class ZYRVETemplateModel;
namespace audio {
class Player;
}
namespace fnd {
class Timer;
}
namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

class ZYRVETemplateCoverFlowView : public ZYRView, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    static constexpr double kObserverSeconds = 0.5;
    static constexpr double kCornerRadius = 5;

    ~ZYRVETemplateCoverFlowView() override;
    std::string className() const override { return "ZYRVETemplateCoverFlowView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    void setTemplateDelegate(std::weak_ptr<ZYRVETemplateSelectDelegate> d) { templateDelegate_ = std::move(d); }
    // The arrow only on the pad; the rounded button and group; reloadData.
    void setupUI();
    // Cards for the loader's templates (added, never removed).
    void reloadData();
    // Centres and selects the template's card (the none card for null)
    // without animation and without music.
    void setSelectedTemplate(std::shared_ptr<ZYRVETemplateModel> model);
    const std::shared_ptr<ZYRVETemplateModel>& selectedTemplate() const { return selectedTemplate_; }
    // The arrow's centre to x (strip coordinates), its y kept.
    void setUpArraowXPos(float x);
    float upArraowXPos() const { return upArraowXPos_; }
    // Card `index` (−1: the none card) chosen; its music when `startPlayBack`.
    void selectTemplateIndexAction(int index, bool startPlayBack);
    void applyBtnAction();
    // False when the file gives no player.
    bool playAudio(const std::string& url);
    void onPlayerObserver();
    void stopPlayBack();
    void updateButtomLabel();

    // ui::CollectionViewDataSource / Delegate.
    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(ui::CollectionView& cv,
                                                                                 const ui::IndexPath& ip) override;
    void collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) override;

    std::shared_ptr<ui::View> buttomGroup() const { return buttomGroup_.lock(); }
    std::shared_ptr<ui::View> playingGroup() const { return playingGroup_.lock(); }
    std::shared_ptr<ui::Button> applyBtn() const { return applyBtn_.lock(); }
    std::shared_ptr<ui::Label> buttomLabel() const { return buttomLabel_.lock(); }
    std::shared_ptr<ui::CollectionViewFlowLayout> flowLayout() const { return flowLayout_.lock(); }
    std::shared_ptr<ui::CollectionView> collectionView() const { return collectionView_.lock(); }
    std::shared_ptr<ui::ImageView> upArrow() const { return upArrow_.lock(); }
    const std::shared_ptr<ZYRVETemplateCell>& noneCell() const { return noneCell_; }
    const std::vector<std::shared_ptr<ZYRVETemplateCell>>& templates() const { return templates_; }
    const std::shared_ptr<audio::Player>& player() const { return player_; }
    bool observing() const { return playerObsver_ != nullptr; }

private:
    void playerDidFinish(const std::weak_ptr<audio::Player>& finished);
    void stopObserver();

    std::weak_ptr<ZYRVETemplateSelectDelegate> templateDelegate_;
    std::shared_ptr<ZYRVETemplateModel> selectedTemplate_;
    float upArraowXPos_ = 0;
    std::weak_ptr<ui::View> buttomGroup_;
    std::weak_ptr<ui::View> playingGroup_;
    std::weak_ptr<ui::Button> applyBtn_;
    std::weak_ptr<ui::Label> buttomLabel_;
    std::weak_ptr<ui::CollectionViewFlowLayout> flowLayout_;
    std::weak_ptr<ui::CollectionView> collectionView_;
    std::weak_ptr<ui::ImageView> upArrow_;
    std::shared_ptr<ZYRVETemplateCell> noneCell_;
    std::vector<std::shared_ptr<ZYRVETemplateCell>> templates_;
    std::shared_ptr<audio::Player> player_;
    std::shared_ptr<fnd::Timer> playerObsver_;
};
