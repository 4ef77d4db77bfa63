/*
 * Connects the three picture slots of a grid cell to their layout outlets, their records and a
 * delegate. Slots count from 0 in code and from 1 in outlet, action and event names.
 * registerOutlets ties each slot's views and tap action to its index, the cell's owner fills in
 * the records, and a tap passes the slot's current image and record to the delegate. The photo and
 * video views follow the same path with separate record and delegate types.
 */
#include "community/feed/ZYRCreateZYRStyleViews.h"

#include "analytics/Analytics.h"
#include "fnd/Format.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/ClassRegistry.h"
#include "ui/ImageView.h"

namespace {

// Indexed by slot; the null entry means that slot 0 logs nothing. The list has to keep step with
// kZYRStyleViewSlots.
const char* const kPhotoSlotEvents[kZYRStyleViewSlots] = {nullptr, kZYRPhotoSlot2Event, kZYRPhotoSlot3Event};

template <class T>
void registerOnce(const char* name) {
    // A name already registered is left as it is, so registerClasses can be called again before
    // each layout load.
    auto& r = ui::ClassRegistry::shared();
    if (!r.contains(name)) r.registerClass<T>(name);
}

// With three slots, 0 to 2 pass and -1 or 3 fail; the accessors and tap actions check this before
// indexing the arrays.
bool validSlot(int slot) { return slot >= 0 && slot < kZYRStyleViewSlots; }

// Slot 0 with the prefix "photoImageView" gives "photoImageView1".
std::string numbered(const char* prefix, int slot) { return fnd::format("%@%d", std::string(prefix), slot + 1); }

}  // namespace

// ---------------------------------------------------------------- photos

void ZYRPhotoStyleView::registerClasses() {
    registerOnce<ZYRPhotoStyleView1>("ZYRPhotoStyleView1");
    registerOnce<ZYRPhotoStyleView2>("ZYRPhotoStyleView2");
    registerOnce<ZYRPhotoStyleView3>("ZYRPhotoStyleView3");
    registerOnce<ZYRPhotoStyleView4>("ZYRPhotoStyleView4");
    // The video classes are registered here as well, since ZYRVideoStyleView has no
    // registerClasses of its own; call this before loading a video layout.
    registerOnce<ZYRVideoStyleView1>("ZYRVideoStyleView1");
    registerOnce<ZYRVideoStyleView2>("ZYRVideoStyleView2");
    registerOnce<ZYRVideoStyleView3>("ZYRVideoStyleView3");
    registerOnce<ZYRVideoStyleView4>("ZYRVideoStyleView4");
}

std::string ZYRPhotoStyleView::layoutName(unsigned styleViewType) {
    // Type 0 gives "ZYRPhotoStyleView1" and type 3 gives "ZYRPhotoStyleView4". The type is not
    // range-checked here, so callers keep it below kZYRStyleViewTypes.
    return fnd::format("ZYRPhotoStyleView%d", static_cast<int>(styleViewType) + 1);
}

void ZYRPhotoStyleView::registerOutlets(ui::OutletRegistry& r) {
    for (int slot = 0; slot < kZYRStyleViewSlots; ++slot) {
        r.outlet(numbered("photoImageView", slot), imageViews_[static_cast<std::size_t>(slot)]);
        // For slot 1 the action is "photoImageView2SelectAction:"; the lambda carries the slot
        // index, so one method serves the three actions.
        r.action(numbered("photoImageView", slot) + "SelectAction:",
                 [this, slot](ui::Control&, const ui::Event*) { photoImageViewSelectAction(slot); });
    }
}

void ZYRPhotoStyleView::awakeFromLayout() {
    for (const auto& weak : imageViews_)
        if (auto v = weak.lock()) v->setClipsToBounds(true);
}

std::shared_ptr<ui::ImageView> ZYRPhotoStyleView::photoImageView(int slot) const {
    return validSlot(slot) ? imageViews_[static_cast<std::size_t>(slot)].lock() : nullptr;
}

const std::shared_ptr<ZYRCreateZYRPhotoModel>& ZYRPhotoStyleView::photoModel(int slot) const {
    // The result is a reference, so an invalid slot needs an empty pointer that outlives the call.
    static const std::shared_ptr<ZYRCreateZYRPhotoModel> none;
    return validSlot(slot) ? models_[static_cast<std::size_t>(slot)] : none;
}

void ZYRPhotoStyleView::setPhotoModel(int slot, std::shared_ptr<ZYRCreateZYRPhotoModel> model) {
    if (validSlot(slot)) models_[static_cast<std::size_t>(slot)] = std::move(model);
}

void ZYRPhotoStyleView::photoImageViewSelectAction(int slot) {
    if (!validSlot(slot)) return;
    // Logged before the record is checked, so a tap on an empty slot 2 or 3 is counted too.
    if (kPhotoSlotEvents[slot]) analytics::logEvent(kPhotoSlotEvents[slot]);
    // A copy of the pointer, so the record stays alive through the delegate call even if the
    // delegate sets another one for this slot.
    const auto model = models_[static_cast<std::size_t>(slot)];
    auto d = delegate();
    if (!model || !d) return;
    auto imageView = photoImageView(slot);
    // The picture may not have arrived yet; the delegate is then called with a null image and has
    // to accept it.
    d->photoImageViewSelectedWithImage(imageView ? imageView->image() : nullptr, model);
}

// ---------------------------------------------------------------- videos

std::string ZYRVideoStyleView::layoutName(unsigned styleViewType) {
    return fnd::format("ZYRVideoStyleView%d", static_cast<int>(styleViewType) + 1);
}

void ZYRVideoStyleView::registerOutlets(ui::OutletRegistry& r) {
    for (int slot = 0; slot < kZYRStyleViewSlots; ++slot) {
        const auto i = static_cast<std::size_t>(slot);
        r.outlet(numbered("videoImageView", slot), imageViews_[i]);
        r.outlet(numbered("playButtonImageView", slot), playMarks_[i]);
        r.outlet(numbered("activityIndicator", slot), indicators_[i]);
        r.action(numbered("videoImageView", slot) + "SelectAction:",
                 [this, slot](ui::Control&, const ui::Event*) { videoImageViewSelectAction(slot); });
    }
}

void ZYRVideoStyleView::awakeFromLayout() {
    for (const auto& weak : imageViews_)
        if (auto v = weak.lock()) v->setClipsToBounds(true);
    // The indicators start out hidden, and the cell's owner shows one through
    // activityIndicator(slot) when it needs it.
    for (const auto& weak : indicators_)
        if (auto v = weak.lock()) v->setHidden(true);
}

std::shared_ptr<ui::ImageView> ZYRVideoStyleView::videoImageView(int slot) const {
    return validSlot(slot) ? imageViews_[static_cast<std::size_t>(slot)].lock() : nullptr;
}

std::shared_ptr<ui::ImageView> ZYRVideoStyleView::playButtonImageView(int slot) const {
    return validSlot(slot) ? playMarks_[static_cast<std::size_t>(slot)].lock() : nullptr;
}

std::shared_ptr<ui::ActivityIndicatorView> ZYRVideoStyleView::activityIndicator(int slot) const {
    return validSlot(slot) ? indicators_[static_cast<std::size_t>(slot)].lock() : nullptr;
}

const std::shared_ptr<ZYRCreateZYRVideoModel>& ZYRVideoStyleView::videoModel(int slot) const {
    static const std::shared_ptr<ZYRCreateZYRVideoModel> none;
    return validSlot(slot) ? models_[static_cast<std::size_t>(slot)] : none;
}

void ZYRVideoStyleView::setVideoModel(int slot, std::shared_ptr<ZYRCreateZYRVideoModel> model) {
    if (validSlot(slot)) models_[static_cast<std::size_t>(slot)] = std::move(model);
}

void ZYRVideoStyleView::videoImageViewSelectAction(int slot) {
    if (!validSlot(slot)) return;
    // Copied for the same reason as in the photo view: the delegate may replace the slot's record
    // during the call.
    const auto model = models_[static_cast<std::size_t>(slot)];
    auto d = delegate();
    if (!model || !d) return;
    auto imageView = videoImageView(slot);
    d->videoImageViewSelectedWithImage(imageView ? imageView->image() : nullptr, model);
}
