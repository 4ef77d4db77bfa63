/*
 * Shows the none card and the template cards in a horizontal collection view and previews the
 * chosen template's music. viewDidInit makes the none card and connects the collection view;
 * setupUI then styles the controls and fills the cards through reloadData. Taps and
 * setSelectedTemplate both end in selectTemplateIndexAction, which keeps the card frames, the
 * chosen template and the bottom line in step. Playback shares one player and one repeating timer,
 * which refreshes the line while the music runs.
 */
#include "editor/ZYRVETemplateCoverFlowView.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "audio/Audio.h"
#include "av/Asset.h"
#include "editor/ZYRVETemplateCell.h"
#include "editor/ZYRVETemplateCellContainer.h"
#include "editor/ZYRVETemplateLoader.h"
#include "editor/ZYRVETemplateModel.h"
#include "editor/ZYRVETemplateSelectModel.h"
#include "fnd/RunLoop.h"
#include "fnd/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/Canvas.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Path.h"
#include "ui/Screen.h"

namespace {
const ui::Color kApplyBorderColor(1, 1, 1, 0.3);

// The arrow towards the editor's template button: a small triangle.
ui::ImagePtr upArrowImage(ui::Size size) {
    // For a size of 20 × 10 the corners are (0, 10), (10, 0) and (20, 10), so the tip is in the
    // middle of the top edge.
    ui::ImageContext ctx(size, ui::Screen::main().scale());
    ui::Path p;
    p.moveTo({0, size.height});
    p.lineTo({size.width / 2, 0});
    p.lineTo({size.width, size.height});
    p.close();
    ctx.canvas().setFillColor(ui::Color(0, 0, 0, 0.7));
    ctx.canvas().fillPath(p);
    return ctx.makeImage();
}
}  // namespace

ZYRVETemplateCoverFlowView::~ZYRVETemplateCoverFlowView() {
    if (player_) player_->stop();
    // The timer's callback holds a bare this, so it must not outlive the view.
    if (playerObsver_) playerObsver_->invalidate();
}

void ZYRVETemplateCoverFlowView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("buttomGroup", buttomGroup_);
    outlets.outlet("playingGroup", playingGroup_);
    outlets.outlet("applyBtn", applyBtn_);
    outlets.outlet("buttomLabel", buttomLabel_);
    outlets.outlet("collectionView", collectionView_);
    outlets.outlet("upArrow", upArrow_);
    outlets.action("applyBtnAction:", [this](ui::Control&, const ui::Event*) { applyBtnAction(); });
}

void ZYRVETemplateCoverFlowView::viewDidInit() {
    if (!subviews().empty()) subviews().front()->setFrame(bounds());
    if (auto arrow = upArrow(); arrow && !arrow->image()) arrow->setImage(upArrowImage(arrow->bounds().size));
    noneCell_ = ZYRView::create<ZYRVETemplateCell>();
    if (noneCell_) noneCell_->updateWithModel(nullptr);
    templates_.clear();
    auto cv = collectionView();
    if (!cv) return;
    auto flow = std::dynamic_pointer_cast<ui::CollectionViewFlowLayout>(cv->collectionViewLayout());
    // The cast gives null for a missing layout as well as for one of another kind; either is
    // replaced.
    if (!flow) {
        flow = std::make_shared<ui::CollectionViewFlowLayout>();
        cv->setCollectionViewLayout(flow);
    }
    flowLayout_ = flow;
    flow->setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
    // The none card's frame sets the item size for the template cards too, so that card has to be
    // made first.
    if (noneCell_) flow->setItemSize(noneCell_->frame().size);
    cv->registerClass<ZYRVETemplateCellContainer>(ZYRVETemplateCellContainer::kReuseIdentifier);
    auto me = std::static_pointer_cast<ZYRVETemplateCoverFlowView>(self());
    cv->setDataSource(me);
    cv->setDelegate(me);
}

void ZYRVETemplateCoverFlowView::setupUI() {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto arrow = upArrow()) arrow->setHidden(UIDeviceZYRUIKit::currentScreen() != ZYRScreenTypeIPad);
    if (auto apply = applyBtn()) {
        apply->layer()->setCornerRadius(kCornerRadius);
        apply->setClipsToBounds(true);
        apply->layer()->setBorderWidth(1);
        apply->layer()->setBorderColor(kApplyBorderColor);
    }
    if (auto group = playingGroup()) {
        group->layer()->setCornerRadius(kCornerRadius);
        group->setClipsToBounds(true);
    }
    reloadData();
}

void ZYRVETemplateCoverFlowView::reloadData() {
    ZYR_ASSERT_MAIN_THREAD();
    const auto& list = ZYRVETemplateLoader::defaultLoader()->getTemplates();
    while (templates_.size() < list.size()) {
        auto card = ZYRView::create<ZYRVETemplateCell>();
        // Without this exit a card that cannot be made would keep the loop running for ever, as
        // the size would never reach the list's.
        if (!card) break;  // no layout: said on the console once per try
        templates_.push_back(std::move(card));
    }
    // Both bounds are needed: there are fewer cards than templates after a failed creation, and
    // more when the list has become shorter.
    for (std::size_t i = 0; i < list.size() && i < templates_.size(); ++i) templates_[i]->updateWithModel(list[i]);
    if (auto cv = collectionView()) cv->reloadData();
}

int ZYRVETemplateCoverFlowView::collectionViewNumberOfItemsInSection(ui::CollectionView&, int) {
    return ZYRVETemplateCoverFlowItems::itemCount(templates_.size());
}

std::shared_ptr<ui::CollectionViewCell> ZYRVETemplateCoverFlowView::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& cv, const ui::IndexPath& ip) {
    auto cell = cv.dequeueReusableCell(ZYRVETemplateCellContainer::kReuseIdentifier, ip);
    const int card = ZYRVETemplateCoverFlowItems::cardOfItem(ip.item());
    // Stays null for an index past the cards; host then only empties the reused item. The cards
    // belong to this view, so they keep their content and selection while they move between items.
    std::shared_ptr<ui::View> shown;
    if (card < 0) shown = noneCell_;
    else if (static_cast<std::size_t>(card) < templates_.size()) shown = templates_[static_cast<std::size_t>(card)];
    if (auto container = std::dynamic_pointer_cast<ZYRVETemplateCellContainer>(cell)) container->host(shown);
    return cell;
}

void ZYRVETemplateCoverFlowView::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) {
    selectTemplateIndexAction(ZYRVETemplateCoverFlowItems::cardOfItem(ip.item()), true);
}

void ZYRVETemplateCoverFlowView::selectTemplateIndexAction(int index, bool startPlayBack) {
    ZYR_ASSERT_MAIN_THREAD();
    // The cast keeps the comparison signed: as an unsigned number −1 would be larger than any
    // size, and the none card could never be chosen.
    if (index >= static_cast<int>(templates_.size())) return;
    // With three cards and index 1 only the middle one is selected; −1 matches none, so all three
    // are cleared.
    for (std::size_t i = 0; i < templates_.size(); ++i) templates_[i]->setSelected(static_cast<int>(i) == index);
    if (index < 0) {
        if (noneCell_) noneCell_->setSelected(true);
        selectedTemplate_.reset();
        stopPlayBack();
    } else {
        selectedTemplate_ = templates_[static_cast<std::size_t>(index)]->templateModel();
        if (noneCell_) noneCell_->setSelected(false);
        // The conditional makes a temporary shared pointer whose life the reference extends, so
        // the clip is held until the music has been started.
        const auto& clip = selectedTemplate_ ? selectedTemplate_->sorceClip() : nullptr;
        if (startPlayBack && clip && clip->sourceObject()) playAudio(clip->sourceObject()->veAccessUrl());
    }
    updateButtomLabel();
}

void ZYRVETemplateCoverFlowView::setSelectedTemplate(std::shared_ptr<ZYRVETemplateModel> model) {
    ZYR_ASSERT_MAIN_THREAD();
    // Kept even when no item is found for it, so applyBtnAction can still hand it over. When there
    // is one, selectTemplateIndexAction replaces it with the card's own template.
    selectedTemplate_ = std::move(model);
    const auto item = ZYRVETemplateCoverFlowItems::itemOfTemplate(selectedTemplate_.get(), templates_.size());
    if (!item) return;
    if (auto cv = collectionView())
        cv->selectItemAtIndexPath(ui::IndexPath::forItem(*item, 0), false, ui::CollectionViewScrollPositionCenteredHorizontally);
    selectTemplateIndexAction(ZYRVETemplateCoverFlowItems::cardOfItem(*item), false);
}

void ZYRVETemplateCoverFlowView::setUpArraowXPos(float x) {
    upArraowXPos_ = x;
    if (auto arrow = upArrow()) arrow->setCenter({x, arrow->center().y});
}

void ZYRVETemplateCoverFlowView::applyBtnAction() {
    // The delegate gets null when the none card is chosen or nothing has been chosen yet.
    if (auto d = templateDelegate_.lock()) d->templateDidSelectedTemplate(selectedTemplate_);
}

bool ZYRVETemplateCoverFlowView::playAudio(const std::string& url) {
    ZYR_ASSERT_MAIN_THREAD();
    // Stops the old music and its timer first, so when no player can be made or play fails, false
    // is returned with no timer left running.
    stopPlayBack();
    player_ = audio::Player::create(av::filePathOfURL(url));
    if (!player_) return false;
    std::weak_ptr<ui::Responder> weakSelf = weak_from_this();
    // The callback is handed to the player itself; a shared pointer in it could keep the player
    // alive through its own callback.
    std::weak_ptr<audio::Player> playing = player_;
    player_->setDidFinish([weakSelf, playing] {
        if (auto me = std::static_pointer_cast<ZYRVETemplateCoverFlowView>(weakSelf.lock())) me->playerDidFinish(playing);
    });
    if (!player_->play()) {
        player_.reset();
        return false;
    }
    if (!playerObsver_)
        playerObsver_ = fnd::Timer::scheduled(kObserverSeconds, true, [this](fnd::Timer&) { onPlayerObserver(); });
    return true;
}

void ZYRVETemplateCoverFlowView::onPlayerObserver() {
    if (player_ && player_->isPlaying()) updateButtomLabel();
}

void ZYRVETemplateCoverFlowView::stopObserver() {
    // Invalidated before it is let go, since dropping this reference alone need not end a
    // scheduled timer. The null left behind lets playAudio schedule the next one.
    if (playerObsver_) playerObsver_->invalidate();
    playerObsver_.reset();
}

void ZYRVETemplateCoverFlowView::stopPlayBack() {
    // The player is stopped but not dropped, so the bottom line goes on reading its currentTime
    // until another playAudio replaces it.
    if (player_) player_->stop();
    stopObserver();
    updateButtomLabel();
}

// Ends playback after the music has run out. An expired `finished` locks to null, which cannot
// equal a player that is set, so it is ignored too.
void ZYRVETemplateCoverFlowView::playerDidFinish(const std::weak_ptr<audio::Player>& finished) {
    // A finish queued for a player already replaced is not this one's.
    if (!player_ || finished.lock() != player_) return;
    // Dropped before the label is updated, so that the line shows position 0.0 again instead of
    // the end of the music.
    player_.reset();
    stopObserver();
    updateButtomLabel();
}

void ZYRVETemplateCoverFlowView::updateButtomLabel() {
    auto label = buttomLabel();
    if (!label) return;
    if (!selectedTemplate_) {
        label->setText("");
        return;
    }
    label->setText(ZYRVETemplateSelectText::bottomLine(*selectedTemplate_, player_ ? player_->currentTime() : 0.0));
}
