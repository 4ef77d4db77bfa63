#pragma once
// A calibration bar: fills from its middle towards one end for positive
// values and towards the other for negative ones (-1 … 1, limited), with
// nine division marks when asked. Horizontal bars grow right or left,
// vertical ones up or down; a relayout redraws the last value. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "ui/Layer.h"

inline constexpr unsigned kZYRCalibrateProcessVertical = 0;
inline constexpr unsigned kZYRCalibrateProcessHorizontal = 1;

class ZYRRCCalibrateProcessView : public ZYRView {
public:
    ZYRRCCalibrateProcessView();
    explicit ZYRRCCalibrateProcessView(const ui::Rect& frame);
    std::string className() const override { return "ZYRRCCalibrateProcessView"; }
    // Drawn in code: placed in a layout it loads none of its own.
    void didDecodeFromLayout() override {}

    void setProcess(float value) { setProcess(value, false); }
    void setProcess(float value, bool animated);
    float process() const { return process_; }
    unsigned processViewType() const { return processViewType_; }
    void setProcessViewType(unsigned type);
    bool hasSeperator() const { return hasSeperator_; }
    void setHasSeperator(bool has);

    void layoutSubviews() override;

    // The fillings for values at or above 0 and for negative ones.
    const std::shared_ptr<ui::Layer>& normalDirectionProcessLayer() const { return normalLayer_; }
    const std::shared_ptr<ui::Layer>& reverseDirectionProcessLayer() const { return reverseLayer_; }
    const std::vector<std::shared_ptr<ui::Layer>>& seperatorLayers() const { return seperatorLayers_; }

private:
    bool horizontal() const { return processViewType_ == kZYRCalibrateProcessHorizontal; }
    void buildLayers();
    void buildSeperators();

    unsigned processViewType_ = kZYRCalibrateProcessVertical;
    bool hasSeperator_ = false;
    float process_ = 0;
    std::shared_ptr<ui::Layer> normalLayer_, reverseLayer_;
    std::vector<std::shared_ptr<ui::Layer>> seperatorLayers_;
};
