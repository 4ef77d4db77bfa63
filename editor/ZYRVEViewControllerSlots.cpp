// The editor screen's template side: choosing a template or none, the slots
// made, filled and written to the engine, their thumbnails, picking,
// editing, emptying and dragging clips, and the template strip.

#include <utility>

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/VEKernel.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "av/Asset.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEModel.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "editor/ZYRVETemplateCoverFlowView.h"
#include "editor/ZYRVETemplateModel.h"
#include "editor/ZYRVETemplateSegment.h"
#include "editor/ZYRVETemplateSlotObject.h"
#include "editor/ZYRVEViewController.h"
#include "editor/timeline/ZYRVETimeLineView.h"
#include "ui/Button.h"

namespace Rules = ZYRVEEditorRules;

namespace {

// A kept section of the film, as the switch appends it again.
struct KeptSection {
    // Kept in the form the engine gave, so it goes back to appendSource unchanged; pathOfURL is
    // applied just for the comparison with the blank.
    std::string url;
    double start = 0;
    double duration = 0;
    // In-point in the source, in seconds. The out-point isn't stored, as it follows from the
    // duration: split 2 and duration 3 are appended again as the source range 2 to 5.
    double split = 0;
};

// Turns a "file:" URL into a plain path, so that it can be compared with another path. Other
// strings, such as library URLs, come back as they are.
std::string pathOfURL(const std::string& url) {
    return url.rfind("file:", 0) == 0 ? av::filePathOfURL(url) : url;
}

}  // namespace

// The result is never null. With no logo asset loaded, the clip has an empty path and runs from 0
// to 0; otherwise it spans the whole asset.
std::shared_ptr<ZYRVEClipModel> ZYRVEViewController::defaultLogoClip() const {
    const double length = blackLogoAsset_ ? blackLogoAsset_->duration().seconds() : 0.0;
    auto clip = std::make_shared<ZYRVEClipModel>();
    clip->setSourceObject(std::make_shared<ZYRVEModel>(ZYRVELocationTypeLocal, ZYRVEResourceTypeVideo,
                                                       blackLogoAsset_ ? blackLogoAsset_->path() : std::string(),
                                                       length));
    clip->setClipStartTime(0);
    clip->setClipEndTime(length);
    return clip;
}

// The function returned holds a bare `this`, so it must not outlive the controller. Here it is
// handed straight to the slot book's fill calls.
ZYRVESlotBook::LengthOf ZYRVEViewController::lengthOf() const {
    return [this](const std::string& url) { return lengthOfURL(url); };
}

ZYRVESlotBook::LogoClip ZYRVEViewController::logoClip() const {
    return [this] { return defaultLogoClip(); };
}

// Switches the film between template mode and compose mode, carrying its content over. What is
// there now is first copied out, then timeline, engine and slot book are emptied, then the new
// mode is filled from the copies. A null model, or one without segments, leads to compose mode.
void ZYRVEViewController::templateDidSelectedTemplate(const std::shared_ptr<ZYRVETemplateModel>& model) {
    auto kernel = VEKernel::defaultKernel();
    auto timeline = timelineView();
    if (auto button = templateBtn()) button->setEnabled(true);
    hideTemplateSelect();
    // A template whose music is already in the film counts as the current one, and its slots stay
    // untouched. The check comes after the button and strip are put back, so picking the same
    // template again still closes the strip.
    if (model && currentMusicSegment_ && Rules::musicURL(*model) == currentMusicSegment_->URL()) return;
    if (currentMusicSegment_) {
        kernel->removeMusicSegmentWithUUID(currentMusicSegment_->uuid());
        currentMusicSegment_.reset();
    }
    currentTemplate_ = model;
    if (model && model->sorceClip() && !Rules::musicURL(*model).empty()) {
        const auto& clip = *model->sorceClip();
        kernel->appendMusicWithUrl(Rules::musicURL(*model), model->templateName(), 0,
                                   static_cast<float>(clip.clipStartTime()), static_cast<float>(clip.clipEndTime()));
    }

    std::vector<KeptSection> kept;
    const std::string blank = blankURL();
    for (const auto& section : kernel->getAllVideoSegments()) {
        // Blank sections merely fill the time of empty slots. Left in, they would come back as
        // real sections in compose mode or take up slots of the next template.
        if (!blank.empty() && pathOfURL(section->URL()) == blank) continue;
        kept.push_back({section->URL(), section->startTimeInTrack().seconds(), section->durationTime().seconds(),
                        section->splitTime().seconds()});
    }
    // Copied, not referenced, because slots_.clear() below empties the book while fillWithSlots
    // still needs the former clips.
    const ZYRVESlotList oldSlots = slots_.slots();

    if (timeline) timeline->removeAllVideoSegments();
    kernel->removeAllFilmSections();
    videoSegmentList_.clear();
    slots_.clear();

    if (Rules::hasSegments(model.get())) {
        if (auto moments = momentsBtn()) moments->setHidden(true);
        if (timeline) {
            // Where no limits can be worked out for this track height, width and music length, the
            // timeline keeps the scales it has.
            if (auto limits = Rules::templateScales(timeline->default_track_hight(), timeline->frame().width(),
                                                    Rules::musicLength(*model))) {
                timeline->setDefault_timeline_max_sacle(limits->maxScale);
                timeline->setDefault_timeline_min_scale(limits->minScale);
            }
            timeline->setEnableSlotMode(true);
        }
        privateSlotsAdd(model);
        // One source fills the new slots, in this order: start-up assets, the former template's
        // slots, then the compose sections. The last passes URLs alone, so trims made in compose
        // mode are not handed to the slots.
        if (pendingStartupAssets_) {
            slots_.fillWithAssets(*pendingStartupAssets_, lengthOf(), logoClip());
        } else if (!oldSlots.empty()) {
            slots_.fillWithSlots(oldSlots, lengthOf(), logoClip());
        } else if (!kept.empty()) {
            std::vector<std::string> urls;
            for (const auto& k : kept) urls.push_back(k.url);
            slots_.fillWithURLs(urls, lengthOf(), logoClip());
        }
        // The engine is written once, after all the slots are filled; the loop then brings each
        // slot's view and thumbnails in line with its new clip.
        syncKernelWithSlotList(slots_.slots());
        for (const auto& slot : slots_.slots()) {
            privateSlotContentUpdate(slot);
            reloadThumbnailForSlot(slot);
        }
        return;
    }

    if (auto moments = momentsBtn()) moments->setHidden(false);
    if (!timeline) return;
    timeline->setEnableSlotMode(false);
    const auto limits = Rules::composeScales(UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad);
    timeline->setDefault_timeline_max_sacle(limits.maxScale);
    timeline->setDefault_timeline_min_scale(limits.minScale);
    // Each section keeps its in-point, so trims survive a switch.
    for (const auto& k : kept)
        appendSource(k.url, k.start, k.duration, timeline->default_track_hight(), k.split, k.split + k.duration);
}

void ZYRVEViewController::templateDidCanceled() {
    if (auto button = templateBtn()) button->setEnabled(true);
    hideTemplateSelect();
}

// Makes the slots and puts them on the timeline still unfilled. The caller fills them afterwards
// and must then call privateSlotContentUpdate for each.
void ZYRVEViewController::privateSlotsAdd(const std::shared_ptr<ZYRVETemplateModel>& model) {
    if (!model) return;
    slots_.makeSlots(*model);
    if (auto timeline = timelineView())
        for (const auto& slot : slots_.slots()) timeline->addTemplateSlot(slot);
}

// Rebuilds the whole film from the slots instead of patching it, so it has to follow every change
// of a slot's clip. Position and length come from the template segment, and the clip gives just
// the source range. With an empty slot at 0 to 3 s and a filled one at 3 to 5 s, the blank covers
// the first three seconds and the clip still starts at 3.
void ZYRVEViewController::syncKernelWithSlotList(const ZYRVESlotList& slots) {
    auto kernel = VEKernel::defaultKernel();
    auto timeline = timelineView();
    const float height = timeline ? timeline->default_track_hight() : ZYRVETimeLineView::kTrackHeight;
    kernel->removeAllFilmSections();
    for (const auto& slot : slots) {
        const auto& segment = slot->templateSegment();
        if (!segment) continue;
        const auto& clip = slot->clipInfo();
        // An empty URL stands for a missing clip, a missing source and a source without an address
        // alike; all three get the blank.
        const std::string url = clip && clip->sourceObject() ? clip->sourceObject()->veAccessUrl() : std::string();
        if (!url.empty()) {
            const auto uuid = appendSource(url, segment->beginTime(), segment->duration(), height, clip->clipStartTime(),
                                           clip->clipEndTime());
            // The rebuild makes new sections, so the filter is kept on the slot and set again
            // under the new UUID. Type 0 is not sent, nor is a filter when the append gave no
            // section.
            if (uuid && slot->filterType() != 0) kernel->setFilter(static_cast<unsigned>(slot->filterType()), *uuid);
        } else if (blankAsset_) {
            appendSource(blankAsset_->path(), segment->beginTime(), segment->duration(), height, 0, 0);
        }
    }
}

void ZYRVEViewController::privateSlotContentUpdate(const std::shared_ptr<ZYRVETemplateSlotObject>& slot) {
    auto timeline = timelineView();
    if (timeline && slot && timeline->enableSlotMode()) timeline->updateTemplateSlot(slot);
}

// Old thumbnails go first, so a slot that has lost its clip ends with none. New ones arrive later
// through thumbnailOut, which finds the timeline object by UUID.
void ZYRVEViewController::reloadThumbnailForSlot(const std::shared_ptr<ZYRVETemplateSlotObject>& slot) {
    auto timeline = timelineView();
    if (!timeline || !slot) return;
    const std::string uuid = slot->uuid();
    timeline->removeAllThumbnail(uuid);
    if (!slot->clipInfo()) return;
    ZYRVESingleThumbnail::MockThumbnailForClip(*slot->clipInfo(), Rules::kThumbnailSpacing, thumbnailOut(uuid));
}

// Playback stops on a tap on any slot, but the picker opens just for one without a clip;
// editSlotContent handles the filled ones.
void ZYRVEViewController::tapOnSlotObject(const std::string& uuid) {
    stopPlayer();
    auto slot = slots_.slot(uuid);
    if (!slot || slot->clipInfo()) return;
    emptySlotPicker_ = ZYRVETemplateSlotPickerViewController::initWithTargetSlot(slot, assetsLibrary_);
    emptySlotPicker_->setSlotDelegate(std::static_pointer_cast<ZYRVETemplateSlotPickerDelegate>(selfPtr()));
    present(emptySlotPicker_, false);
}

// A null slot still closes and releases the picker but changes nothing in the film.
void ZYRVEViewController::didPickClip(const std::shared_ptr<ZYRVEClipModel>& clip,
                                      const std::shared_ptr<ZYRVETemplateSlotObject>& slot) {
    if (emptySlotPicker_) emptySlotPicker_->dismiss(false);
    emptySlotPicker_.reset();
    if (!slot) return;
    slot->setClipInfo(clip);
    privateSlotContentUpdate(slot);
    syncKernelWithSlotList(slots_.slots());
    reloadThumbnailForSlot(slot);
}

void ZYRVEViewController::editSlotContent(const std::string& uuid) {
    auto slot = slots_.slot(uuid);
    if (!slot || !slot->clipInfo()) return;
    // Once a factory is set it replaces the standard screen entirely: a null answer presents
    // nothing.
    if (clipSelectFactory_) {
        if (auto screen = clipSelectFactory_(slot->clipInfo(), slot->templateSegment(), uuid)) present(screen, false);
        return;
    }
    auto screen = std::make_shared<ZYRVEClipSelectViewController>(slot->clipInfo(), slot->templateSegment(), uuid);
    screen->setSelectDelegate(std::static_pointer_cast<ZYRVEViewController>(self()));
    present(screen, false);
}

void ZYRVEViewController::didModifyClip(std::shared_ptr<ZYRVEClipModel> clip, const std::string& uuid) {
    auto slot = slots_.slot(uuid);
    // The slots may have been remade while the screen was open; an answer for a UUID no longer in
    // the book is dropped.
    if (!slot) return;
    slot->setClipInfo(std::move(clip));
    privateSlotContentUpdate(slot);
    reloadThumbnailForSlot(slot);
    syncKernelWithSlotList(slots_.slots());
}

void ZYRVEViewController::slotNeedRemoveContent(const std::string& uuid) {
    // Goes on only if the book answers true. The rebuild below then gives the clipless slot the
    // blank, so later slots keep their times.
    if (!slots_.empty(uuid)) return;
    if (auto timeline = timelineView()) timeline->setSelectSegment(uuid, false);
    privateSlotContentUpdate(slots_.slot(uuid));
    syncKernelWithSlotList(slots_.slots());
}

void ZYRVEViewController::didDropSlot(const std::string& from, const std::string& to) {
    // A refused drop leaves the view and the film as they are. After an accepted one both ends are
    // redrawn, since either may hold a different clip.
    if (!slots_.drop(from, to)) return;
    if (auto timeline = timelineView()) timeline->setSelectSegment(from, false);
    auto source = slots_.slot(from), target = slots_.slot(to);
    reloadThumbnailForSlot(source);
    reloadThumbnailForSlot(target);
    privateSlotContentUpdate(source);
    privateSlotContentUpdate(target);
    syncKernelWithSlotList(slots_.slots());
}

// ---- The template strip

void ZYRVEViewController::showTemplateSelect() {
    auto container = templateContainer();
    if (!container) return;
    // The strip is built at the first showing and reused afterwards; its frame is set again below
    // in case the container has changed size since.
    if (!templateCoverFlow_) {
        templateCoverFlow_ = ZYRView::create<ZYRVETemplateCoverFlowView>();
        if (!templateCoverFlow_) return;
        templateCoverFlow_->setFrame(container->bounds());
        container->addSubview(templateCoverFlow_);
        templateCoverFlow_->setupUI();
    }
    if (auto tap = templateHideTap()) tap->setHidden(false);
    container->setHidden(false);
    // Set before the fade so that the completion of a hide still running finds it true and leaves
    // the container visible.
    templatePickerNeedShow_ = true;
    templateCoverFlow_->setFrame(container->bounds());
    templateCoverFlow_->setTemplateDelegate(std::static_pointer_cast<ZYRVETemplateSelectDelegate>(selfPtr()));
    if (auto button = templateBtn(); button && button->superview()) {
        const ui::Rect f = button->frame();
        const ui::Point centre{f.x() + f.width() / 2, f.y() + f.height() / 2};
        // The button and the strip lie in different views, so the button's centre is converted
        // before the arrow is placed. A centre at x 120, in a container that starts at 20 in the
        // same superview, gives 100.
        const ui::Point inContainer = container->convertPointFrom(centre, button->superview().get());
        templateCoverFlow_->setUpArraowXPos(static_cast<float>(inContainer.x));
    }
    templateCoverFlow_->setSelectedTemplate(currentTemplate_);
    container->setAlpha(0);
    animateAlphaTo(*container, 1.0f, kFadeSeconds);
    if (auto timeline = timelineView()) animateAlphaTo(*timeline, 0.0f, kFadeSeconds);
    // On an iPad the toolbar stays visible beside the strip.
    if (UIDeviceZYRUIKit::currentScreen() != ZYRScreenTypeIPad)
        if (auto bar = timelineToolBar()) animateAlphaTo(*bar, 0.0f, kFadeSeconds);
}

void ZYRVEViewController::hideTemplateSelect() {
    templatePickerNeedShow_ = false;
    if (auto tap = templateHideTap()) tap->setHidden(true);
    if (templateCoverFlow_) templateCoverFlow_->stopPlayBack();
    if (auto container = templateContainer()) {
        std::weak_ptr<ui::View> weakContainer = container;
        auto weak = weakSelf();
        // The container is hidden only when the fade has ended, and not if the strip was reopened
        // meanwhile. The weak pointers let the screen close during the animation without being
        // kept alive by it.
        animateAlphaTo(*container, 0.0f, kFadeSeconds, [weak, weakContainer](bool) {
            auto self = weak.lock();
            auto c = weakContainer.lock();
            if (self && c && !self->templatePickerNeedShow_) c->setHidden(true);
        });
    }
    if (auto timeline = timelineView()) animateAlphaTo(*timeline, 1.0f, kFadeSeconds);
    if (auto bar = timelineToolBar()) animateAlphaTo(*bar, 1.0f, kFadeSeconds);
}
