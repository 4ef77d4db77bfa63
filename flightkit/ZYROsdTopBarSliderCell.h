#pragma once
// A row with a title, a stepped slider over a list of items and a label
// showing the item under the thumb; the step the pilot lets go on is
// reported through one block. Device updates do not move the thumb while the
// pilot drags it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flightkit/ZYROsdTopBarCell.h"
#include "ui/Slider.h"
#include "ZYRWidget/ZYRLabel.h"

inline constexpr const char kZYROsdTopBarSliderCell[] = "ZYROsdTopBarSliderCell";

class ZYROsdTopBarSliderCell : public ZYROsdTopBarCell {
public:
    static constexpr const char* kThumbImage = "osd_aircraftBattery_slider_thumb_icon.png";
    static constexpr const char* kMinimumTrackImage = "osd_aircraftBattery_slider_trackImage_blue.png";
    static constexpr const char* kMaximumTrackImage = "osd_aircraftBattery_slider_trackImage_white.png";

    using ZYROsdTopBarCell::ZYROsdTopBarCell;
    std::string className() const override { return kZYROsdTopBarSliderCell; }
    void registerOutlets(ui::OutletRegistry& r) override;
    // The slider's images; index 0; disabled until it has items.
    void awakeFromNib() override;

    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ZYRLabel> introLabel() const { return introLabel_.lock(); }
    std::shared_ptr<ui::Slider> slider() const { return slider_.lock(); }

    const std::vector<std::string>& items() const { return items_; }
    // A new list is held, the index applied again and the slider enabled.
    void setItems(std::vector<std::string> items);
    std::uint32_t selectedIndex() const { return selectedIndex_; }
    // Ignored while dragging and for an index past the items; never calls the block.
    void setSelectedIndex(std::uint32_t index);
    bool isSelecting() const { return isSelecting_; }
    void setSelectCompletion(std::function<void(std::uint32_t)> completion) { selectCompletion_ = std::move(completion); }

    // The slider's actions: touch down, value changed, touch up.
    void sliderDown();
    void sliderChange();
    void sliderUp();

private:
    void showItem(std::uint32_t index);
    std::weak_ptr<ZYRLabel> titleLabel_, introLabel_;
    std::weak_ptr<ui::Slider> slider_;
    std::vector<std::string> items_;
    std::uint32_t selectedIndex_ = 0;
    bool isSelecting_ = false;
    std::function<void(std::uint32_t)> selectCompletion_;
};
