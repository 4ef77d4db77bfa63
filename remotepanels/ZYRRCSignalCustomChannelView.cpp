/*
 * Turns drops of dragged icons into edits of a stick mapping and redraws the editor from that
 * mapping. A drop is matched to a palette icon or a target by its place in the list, tested
 * against the targets and passed to ZYRStickMapping, which computes the new mapping; applyEdit
 * stores it, redraws, then calls the variant's hook. The arrangement is never read back from the
 * views: config_ is its record.
 */
#include "remotepanels/ZYRRCSignalCustomChannelView.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "remote/ZYRStickMapping.h"

void ZYRRCSignalCustomChannelView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("rightStickLeft", rightStickLeft_);
    r.outlet("rightStickRight", rightStickRight_);
    r.outlet("rightStickDown", rightStickDown_);
    r.outlet("rightStickUp", rightStickUp_);
    r.outlet("leftStickDown", leftStickDown_);
    r.outlet("leftStickUp", leftStickUp_);
    r.outlet("leftStickLeft", leftStickLeft_);
    r.outlet("leftStickRight", leftStickRight_);
}

void ZYRRCSignalCustomChannelView::viewDidInit() {
    ZYRView::viewDidInit();
    stickIcons_.clear();
    // The order here fixes the target numbers given to ZYRStickMapping: rightStickLeft is 0 and
    // leftStickRight is 7. Reordering the list would change which direction a drop edits.
    for (const auto& weak : {rightStickLeft_, rightStickRight_, rightStickDown_, rightStickUp_, leftStickDown_,
                             leftStickUp_, leftStickLeft_, leftStickRight_})
        if (auto target = weak.lock()) stickIcons_.push_back(target);
    // A layout without all eight targets gives an editor that places nothing.
    if (stickIcons_.size() != ZYRStickMapping::kTargetCount) stickIcons_.clear();
    // The variant fills the palette here, so this has to come before the delegates are set and the
    // picture is drawn.
    initUI();
    auto me = std::dynamic_pointer_cast<ZYRDragViewDelegate>(shared_from_this());
    for (const auto& v : stickIcons_) v->setDelegate(me);
    for (const auto& v : channelIcons_) v->setDelegate(me);
    configToView();
}

void ZYRRCSignalCustomChannelView::setChannelIcons(const std::vector<std::weak_ptr<ZYRDragView>>& palette) {
    channelIcons_.clear();
    for (const auto& weak : palette)
        if (auto icon = weak.lock()) channelIcons_.push_back(icon);
    // One missing icon would shift the numbers of those after it, so an incomplete palette is
    // dropped whole.
    if (channelIcons_.size() != palette.size()) channelIcons_.clear();
}

void ZYRRCSignalCustomChannelView::setConfig(const ControlModeData& config) {
    // Loading a mapping does not count as an edit: didChangeChannel is not called, so a variant
    // that writes on each change does not send it back.
    config_ = config;
    configToView();
}

void ZYRRCSignalCustomChannelView::saveConfig() {
    if (auto d = delegate()) d->didCustomChannelViewSaveCustomConfig(*this, config_);
    setupMode(config_);
}

void ZYRRCSignalCustomChannelView::applyEdit(const ControlModeData& edited) {
    config_ = edited;
    configToView();
    didChangeChannel();
}

void ZYRRCSignalCustomChannelView::changeChannel(int icon, int stick) {
    applyEdit(ZYRStickMapping::changeChannel(config_, icon, stick, customChannelMode()));
}

void ZYRRCSignalCustomChannelView::changeStick(int stick, std::optional<int> toStick) {
    applyEdit(ZYRStickMapping::changeStick(config_, stick, toStick, customChannelMode()));
}

void ZYRRCSignalCustomChannelView::configToView() {
    const auto picture = ZYRStickMapping::pictureOf(config_, static_cast<int>(channelIcons_.size()));
    for (std::size_t i = 0; i < channelIcons_.size(); ++i) channelIcons_[i]->setHidden(!picture.iconShown[i]);
    for (std::size_t s = 0; s < stickIcons_.size(); ++s) {
        const auto& icon = picture.targetIcon[s];
        // A target borrows the image of the palette icon placed on it; an empty target is hidden
        // and keeps its old image.
        if (icon) stickIcons_[s]->setImage(channelIcons_[static_cast<std::size_t>(*icon)]->image());
        stickIcons_[s]->setHidden(!icon);
    }
}

std::optional<int> ZYRRCSignalCustomChannelView::firstTargetHit(const ui::Rect& r) const {
    // When the drop overlaps several targets the lowest number wins, not the largest overlap.
    for (std::size_t s = 0; s < stickIcons_.size(); ++s)
        if (checkIsIntersectRect(*stickIcons_[s], r)) return static_cast<int>(s);
    return std::nullopt;
}

void ZYRRCSignalCustomChannelView::didDragViewDropDownInPoint(ZYRDragView& view, ui::Point point) {
    const ui::Rect drop(point.x, point.y, view.frame().size.width, view.frame().size.height);
    auto indexIn = [&view](const std::vector<std::shared_ptr<ZYRDragView>>& list) -> std::optional<int> {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == &view) return static_cast<int>(i);
        return std::nullopt;
    };
    if (auto icon = indexIn(channelIcons_)) {
        // A palette icon dropped off every target changes nothing, while a placed direction
        // dropped there is passed on with no target.
        if (auto target = firstTargetHit(drop)) changeChannel(*icon, *target);
    } else if (auto stick = indexIn(stickIcons_)) {
        changeStick(*stick, firstTargetHit(drop));
    }
}
