/*
 * Decodes a stick mode from a parameter value, fills label texts, copies the editor's targets into
 * the preview and draws the two grid lines. The preview registers its eight outlets in target
 * order, so one index serves both the outlet names and the targets. Labels and preview views are
 * held weakly and locked at each use, so one that is gone is skipped.
 */
#include "remotepanels/ZYRRCStickModePageParts.h"

#include <cstring>

#include "ui/Color.h"
#include "ui/Strings.h"

namespace {
// The preview image views in the editor's target order.
constexpr const char* kPreviewOutlets[8] = {
    "rightControlLeftImageView", "rightControlRightImageView", "rightControlDownImageView", "rightControlTopImageView",
    "leftControlDownImageView",  "leftControlTopImageView",    "leftControlLeftImageView",  "leftControlRightImageView"};
constexpr double kSeparatorWidth = 0.5;
constexpr ui::Color kSeparatorColor{1, 1, 1, 0.1};
}  // namespace

// The size test must come before the copy, or memcpy could read past the end of the value's bytes.
// A longer value is accepted and only its leading bytes are used.
std::optional<ControlModeData> zyrControlModeOf(const std::shared_ptr<ZYRParamValue>& value, ParamState state) {
    if (state != ParamStateSuccess || !value || value->dataValue().size() < sizeof(ControlModeData)) return std::nullopt;
    ControlModeData mode{};
    std::memcpy(&mode, value->dataValue().bytes(), sizeof mode);
    return mode;
}

void zyrSetStickLabelTexts(const std::vector<std::pair<std::weak_ptr<ZYRLabel>, const char*>>& labels) {
    for (const auto& [weak, key] : labels)
        if (auto label = weak.lock()) label->setText(ui::localizedString(key));
}

void ZYRRCStickPreview::registerOutlets(ui::OutletRegistry& r) {
    for (int s = 0; s < 8; ++s) r.outlet(kPreviewOutlets[s], views_[s]);
}

// Target s feeds view s, so the caller must keep the order of kPreviewOutlets. A short list or a
// null target leaves the matching previews as they were.
void ZYRRCStickPreview::update(const std::vector<std::shared_ptr<ZYRDragView>>& targets) const {
    for (std::size_t s = 0; s < targets.size() && s < 8; ++s)
        if (auto view = views_[s].lock(); view && targets[s]) updateImageInImageView(*view, *targets[s]);
}

void ZYRRCStickPreview::updateImageInImageView(ZYRImageView& imageView, const ZYRImageView& source) {
    imageView.setImage(source.image());
    imageView.setHidden(source.isHidden());
}

std::shared_ptr<ZYRImageView> ZYRRCStickPreview::imageView(int target) const {
    return target >= 0 && target < 8 ? views_[target].lock() : nullptr;
}

ZYRStickModeSeparators ZYRStickModeSeparators::addTo(ui::View& page, const ui::View& cell) {
    // Both sizes are read once, here, so the cell needs its final frame before the call. A cell of
    // 200 x 100 puts the horizontal line at y 100 and the vertical one at x 200.
    const ui::Rect b = page.bounds();
    const ui::Size c = cell.frame().size;
    ZYRStickModeSeparators s;
    s.horizontal = std::make_shared<ui::View>(ui::Rect(0, c.height, b.size.width, kSeparatorWidth));
    s.vertical = std::make_shared<ui::View>(ui::Rect(c.width, 0, kSeparatorWidth, b.size.height));
    // They follow the grid when the page is stretched.
    s.horizontal->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin | ui::FlexibleBottomMargin);
    s.vertical->setAutoresizingMask(ui::FlexibleHeight | ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
    for (const auto& line : {s.horizontal, s.vertical}) {
        line->setBackgroundColor(kSeparatorColor);
        // The lines lie above the views already in the page and must let touches through to them.
        line->setUserInteractionEnabled(false);
        page.addSubview(line);
    }
    return s;
}
