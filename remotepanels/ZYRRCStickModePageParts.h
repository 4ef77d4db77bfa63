#pragma once
// What the stick-mode pages and editors share: the fixed texts of their
// labels, the preview of the custom mapping (eight image views copying the
// editor's targets) and the lines of the 2 x 2 grid of mode buttons.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ZYRWidget/ZYRDragView.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/params/ZYRParamValue.h"
#include "ui/LayoutResource.h"

// A stick mode from a parameter's refresh: none unless it succeeded with five bytes.
std::optional<ControlModeData> zyrControlModeOf(const std::shared_ptr<ZYRParamValue>& value, ParamState state);

// Each label that the layout gave gets the text of its key.
void zyrSetStickLabelTexts(const std::vector<std::pair<std::weak_ptr<ZYRLabel>, const char*>>& labels);

class ZYRRCStickPreview {
public:
    // The outlets "rightControlLeftImageView" … "leftControlRightImageView".
    void registerOutlets(ui::OutletRegistry& r);
    // Each preview takes its target's image and hidden state.
    void update(const std::vector<std::shared_ptr<ZYRDragView>>& targets) const;
    static void updateImageInImageView(ZYRImageView& imageView, const ZYRImageView& source);
    // In the editor's target order (0 right stick left … 7 left stick right).
    std::shared_ptr<ZYRImageView> imageView(int target) const;

private:
    std::weak_ptr<ZYRImageView> views_[8];
};

// A horizontal line at the cell's height across the page and a vertical one
// at its width down the page, white at alpha 0.1, 0.5 wide.
struct ZYRStickModeSeparators {
    std::shared_ptr<ui::View> horizontal, vertical;
    static ZYRStickModeSeparators addTo(ui::View& page, const ui::View& cell);
};
