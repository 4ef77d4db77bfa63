/*
 * Builds one value view per setting dictionary and keeps two ways to it: by row for the list, by
 * name for values from the camera. A camera value goes into the setting, and the view's mark is
 * refreshed only if the index moved. A touch goes the other way: the owner asks choice what it
 * means and forwards either a white balance or a named parameter. build must run first; until then
 * the lookups find nothing.
 */
#include "camera/advanced/ZYRCameraMoreExtraSet.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraColorView.h"
#include "protocol/params/ZYRParamNames.h"

namespace {
constexpr double kFade = 0.3;
}

void ZYRCameraMoreExtraSet::build(const fnd::Value& root, const Owner& owner, ui::View* container,
                                  bool filterAsPictures) {
    // Taken out of their superview before the vector is cleared, as afterwards nothing here could
    // reach the old views to remove them.
    for (const auto& v : views_) v->removeFromSuperview();
    objects_.clear();
    mapped_.clear();
    views_.clear();
    viewDict_.clear();
    current_.reset();
    // Any other kind of root leaves the set empty, the old content already gone.
    if (!root.isDictionary()) return;
    for (const fnd::Value& item : root["more"].array()) {
        if (!item.isDictionary()) continue;
        auto setting = std::make_shared<ZYRCameraSettingObject>(item);
        const std::string& name = setting->name();
        if (name.empty()) continue;
        std::shared_ptr<ZYRCameraAdvancedMoreExtraView> view;
        if (name == kParam_Camera_VideoFormat) {
            // Group 1 is also what setNTSCPALType picks for type 0; it is set before the view is
            // built from the setting.
            setting->setCurValueGroup(1);
            view = ZYRCameraAdvancedMoreExtraView::initWithSettingObject(setting);
        } else if (name == kParam_Camera_WhiteBalance) {
            auto wb = ZYRCameraAdvancedMoreExtraView::initWithSettingObject<ZYRCameraAdvancedMoreExtraWhiteBalanceView>(setting);
            if (wb) wb->setWhiteBalanceDelegate(owner.whiteBalance);
            view = wb;
        } else if (name == kParam_Camera_PictureStyle) {
            auto style = ZYRCameraAdvancedMoreExtraView::initWithSettingObject<ZYRCameraAdvancedMoreExtraPhotoStyleView>(setting);
            if (style) style->setPhotoStyleDelegate(owner.photoStyle);
            view = style;
        } else if (name == kParam_Camera_DigitalFilter && filterAsPictures) {
            view = ZYRCameraAdvancedMoreExtraView::initWithSettingObject<ZYRCameraAdvancedMoreExtraColorView>(setting);
        } else {
            view = ZYRCameraAdvancedMoreExtraView::initWithSettingObject(setting);
        }
        // A row without its view (no layout) would misalign the list: the setting goes too.
        if (!view) continue;
        // objects_ and views_ grow together, so row i of the list is views_[i]; showRow depends on
        // it.
        objects_.push_back(setting);
        // If a name occurs twice both rows stay, but lookups by name reach the later one.
        mapped_[name] = setting;
        ::setHidden(*view, true, 0.0, ZYRPopTransitionFade, nullptr);
        view->setDelegate(owner.extra);
        views_.push_back(view);
        viewDict_[name] = view;
        // With no container the views are still built and kept, just not placed.
        if (container) container->addSubview(view);
    }
}

ZYRCameraSettingObjectPtr ZYRCameraMoreExtraSet::object(const std::string& name) const {
    auto it = mapped_.find(name);
    return it == mapped_.end() ? nullptr : it->second;
}

std::shared_ptr<ZYRCameraAdvancedMoreExtraView> ZYRCameraMoreExtraSet::view(const std::string& name) const {
    auto it = viewDict_.find(name);
    return it == viewDict_.end() ? nullptr : it->second;
}

std::shared_ptr<ZYRCameraAdvancedMoreExtraWhiteBalanceView> ZYRCameraMoreExtraSet::whiteBalanceView() const {
    // Null when the dictionary gave no such view, so callers test the result.
    return std::dynamic_pointer_cast<ZYRCameraAdvancedMoreExtraWhiteBalanceView>(view(kParam_Camera_WhiteBalance));
}

std::shared_ptr<ZYRCameraAdvancedMoreExtraPhotoStyleView> ZYRCameraMoreExtraSet::photoStyleView() const {
    return std::dynamic_pointer_cast<ZYRCameraAdvancedMoreExtraPhotoStyleView>(view(kParam_Camera_PictureStyle));
}

void ZYRCameraMoreExtraSet::showRow(unsigned row, bool animated) {
    // A row past the end changes nothing; the current view stays.
    if (row >= views_.size()) return;
    const auto& next = views_[row];
    auto shown = current();
    // Reopening the row shown last on the FN panel lands here: its view was never hidden, only the
    // container was.
    if (shown == next) return;
    const double d = animated ? kFade : 0.0;
    if (shown) ::setHidden(*shown, true, d, ZYRPopTransitionFade, nullptr);
    current_ = next;
    ::setHidden(*next, false, d, ZYRPopTransitionFade, nullptr);
}

bool ZYRCameraMoreExtraSet::updateParam(const std::string& name, const fnd::Value& number) {
    auto setting = object(name);
    if (!setting) return false;
    const unsigned before = setting->curValue();
    setting->setCurValueWithNumber(number);
    // The index is compared, not the raw number, so a number that leads to the same index reports
    // no change and spares the caller a redraw.
    if (setting->curValue() == before) return false;
    if (auto v = view(name)) v->updateHighlighted();
    return true;
}

bool ZYRCameraMoreExtraSet::updateWhiteBalance(const CameraWhiteBalance& wb) {
    auto setting = object(kParam_Camera_WhiteBalance);
    if (!setting) return false;
    const unsigned before = setting->curValue();
    // The mode byte is fed in as a plain number, so the setting finds its index the same way as in
    // updateParam.
    setting->setCurValueWithNumber(fnd::Value(static_cast<int>(wb.mode)));
    if (setting->curValue() == before) return false;
    if (auto v = whiteBalanceView()) {
        v->setWhiteBalanceValue(wb.colorTemperature);
        v->updateHighlighted();
    }
    return true;
}

bool ZYRCameraMoreExtraSet::setNTSCPALType(int type) {
    // ntscPalType_ starts at -1, so a first call with 0 still passes.
    if (type == ntscPalType_) return false;
    ntscPalType_ = type;
    if (auto setting = object(kParam_Camera_VideoFormat)) setting->setCurValueGroup(type == 0 ? 1 : 2);
    if (auto v = view(kParam_Camera_VideoFormat)) v->refreshCells();
    return true;
}

std::optional<ZYRCameraMoreChoice> ZYRCameraMoreExtraSet::choice(const ZYRCameraAdvancedMoreExtraView& from,
                                                                 const ZYRCameraSettingObjectPtr& object,
                                                                 unsigned index) const {
    // Both bounds are tested: the index must lie within the setting's count and within the list
    // that the next line reads.
    if (!object || index >= object->valueNum() || index >= object->values().size()) return std::nullopt;
    const std::int64_t value = object->values()[index];
    ZYRCameraMoreChoice out;
    // Compared by address; with no white-balance view get() is null and cannot match a real
    // reference.
    if (&from == whiteBalanceView().get()) {
        // Mode 6 goes out as {6, 60}; any other, say 2, as {2, 0}.
        const auto mode = static_cast<std::uint8_t>(value);
        out.whiteBalance = CameraWhiteBalance{mode, mode == kZYRWhiteBalanceCustomMode ? kZYRWhiteBalanceCustomDefault
                                                                                        : std::uint8_t{0}};
        return out;
    }
    out.name = object->name();
    out.number = fnd::Value(static_cast<long long>(value));
    return out;
}

// ---------------------------------------------------------------- the owner side

void ZYRCameraMoreExtraOwner::advancedMoreExtraViewObject(ZYRCameraAdvancedMoreExtraView& view,
                                                          const ZYRCameraSettingObjectPtr& object, unsigned index) {
    const auto c = extras_.choice(view, object, index);
    if (!c) return;
    if (c->whiteBalance) sendMoreWhiteBalance(*c->whiteBalance);
    else sendMoreParam(c->name, c->number);
}

void ZYRCameraMoreExtraOwner::didMoreExtraWhiteBalanceViewSelectWhiteBalanceValue(
    ZYRCameraAdvancedMoreExtraWhiteBalanceView&, std::uint8_t value) {
    // A custom temperature carries its mode along: 45 goes out as {6, 45}.
    sendMoreWhiteBalance({kZYRWhiteBalanceCustomMode, value});
}

void ZYRCameraMoreExtraOwner::didMoreExtraPhotoStyleViewSelectContrast(ZYRCameraAdvancedMoreExtraPhotoStyleView&,
                                                                       std::int8_t value) {
    // Widened to int with its sign kept: -2 is sent as -2.
    sendMoreParam(kParam_Camera_Contrast, fnd::Value(static_cast<int>(value)));
}
void ZYRCameraMoreExtraOwner::didMoreExtraPhotoStyleViewSelectSaturation(ZYRCameraAdvancedMoreExtraPhotoStyleView&,
                                                                         std::int8_t value) {
    sendMoreParam(kParam_Camera_Saturation, fnd::Value(static_cast<int>(value)));
}
void ZYRCameraMoreExtraOwner::didMoreExtraPhotoStyleViewSelectSharpness(ZYRCameraAdvancedMoreExtraPhotoStyleView&,
                                                                        std::int8_t value) {
    sendMoreParam(kParam_Camera_Sharpe, fnd::Value(static_cast<int>(value)));
}

void ZYRCameraMoreExtraOwner::updateContrast(std::int8_t value) {
    // With no picture-style view built the value is dropped, not kept for a later build.
    if (auto v = extras_.photoStyleView()) v->setContrast(value);
}
void ZYRCameraMoreExtraOwner::updateSaturation(std::int8_t value) {
    if (auto v = extras_.photoStyleView()) v->setSaturation(value);
}
void ZYRCameraMoreExtraOwner::updateSharpness(std::int8_t value) {
    if (auto v = extras_.photoStyleView()) v->setSharpness(value);
}
