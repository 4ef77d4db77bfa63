#pragma once
// The signal-to-noise bar chart of the flight screen (GPS, GLONASS and the
// remote controller's radio): 32 entries of one byte each (bits 0-6 the
// value, bit 7 "in use"), drawn as red bars over a five-row grid, entries
// with a signal first, the ones in use green, with the mean of the five best
// and the count in use. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fnd/Data.h"
#include "ui/Color.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

// One entry of the chart.
class ZYRSNRData {
public:
    ZYRSNRData() = default;
    ZYRSNRData(std::uint8_t power, int channel, int dataId) : rssi_(power), frequency_(channel), dataId_(dataId) {}
    std::uint8_t power() const { return rssi_; }
    void setPower(std::uint8_t p) { rssi_ = p; }
    // Its place in the chart (0-based column).
    int channel() const { return frequency_; }
    void resetChannel(int channel) { frequency_ = channel; }
    // The 1-based number shown under its column.
    int dataId() const { return dataId_; }
    void setDataId(int id) { dataId_ = id; }

    // A process-wide lowest frequency and step (the highest is not used).
    static void setSNRPropertyWithMaxFreq(float maxFreq, float minFreq, float step);
    // (frequency - lowest) / step, truncated; 0 without a step.
    static int ChannelForFrequency(float frequency);

private:
    std::uint8_t rssi_ = 0;
    int frequency_ = 0;
    int dataId_ = 0;
};

// One bar: a thin white guide over the full height and the bar from the
// bottom, its value shown on top of it.
class ZYRSNRColumn : public ui::View {
public:
    explicit ZYRSNRColumn(const ui::Rect& frame);
    std::string className() const override { return "ZYRSNRColumn"; }

    // The value range; a range taller than the column makes the column that tall.
    void setSNRMax(float max, float min);
    void setColumnWidth(float width);
    void setColumnColor(ui::Color color);
    // Values outside the range are ignored.
    void updatePower(float power);

    const std::shared_ptr<ui::Label>& curValueLabel() const { return curValueLabel_; }
    float colWidth() const { return colWidth_; }
    float colHeight() const { return colHeight_; }
    float maxPowerValue() const { return maxPowerValue_; }
    float minPowerValue() const { return minPowerValue_; }
    ui::Color colColor() const { return colColor_; }

    void drawRect(ui::Canvas& canvas, const ui::Rect& rect) override;
    bool drawsContent() const override { return true; }

private:
    std::shared_ptr<ui::Label> curValueLabel_;
    float colWidth_ = 0;
    float colHeight_ = 0;
    float maxPowerValue_ = 0;
    float minPowerValue_ = 0;
    ui::Color colColor_ = ui::Color::red().withAlpha(0.6);
};

// The columns side by side (scrolling when wider than the chart) with their
// numbers under them.
class ZYRSNRScrollContainer : public ui::ScrollView {
public:
    static constexpr int kMaxChannel = 31;
    explicit ZYRSNRScrollContainer(const ui::Rect& frame);
    std::string className() const override { return "ZYRSNRScrollContainer"; }

    // The bar width, at most the spacing of the columns.
    void setSNRColumnWidth(float width);
    void setTopInset(float top, float bottomInset);
    // Replaces the columns by n new ones at 0.
    void generateSNRColumns(int n);
    void updateSNRData(const std::vector<ZYRSNRData>& data);
    // Green for the listed columns, red for the others; an empty list changes nothing.
    void updateColumnColors(const std::vector<int>& inUse);
    // Ignored for a power of -1 and a channel outside the configured range
    // (ZYRChannelConfig) or above 31; else the column (channel - first index).
    void updatePower(int power, int channel);

    const std::vector<std::shared_ptr<ZYRSNRColumn>>& snrColumns() const { return snrColumns_; }
    const std::vector<std::shared_ptr<ui::Label>>& footerLabels() const { return mFooterLabels_; }
    float columnWidth() const { return columnWidth_; }
    float columnHeight() const { return columnHeight_; }
    float snrColumnWidth() const { return snrColumnWidth_; }
    float topInset() const { return topInset_; }
    float bottomInset() const { return bottomInset_; }
    int currentChannelIndex() const { return currentChannelIndex_; }

private:
    int startChannelIndex_ = 0;
    int endChannelIndex_ = kMaxChannel;
    std::vector<std::shared_ptr<ZYRSNRColumn>> snrColumns_;
    std::vector<std::shared_ptr<ui::Label>> mFooterLabels_;
    float columnWidth_ = 20;
    float columnHeight_ = 0;
    float snrColumnWidth_ = 0;
    float topInset_ = 0;
    float bottomInset_ = 0;
    int currentChannelIndex_ = -1;
};

class ZYRSNRView : public ui::View {
public:
    static constexpr std::size_t kEntries = 32;
    static constexpr int kMaxRows = 5;
    static constexpr int kNoSignalBelow = 21;

    // initWithFrame: the container of the columns beside the value axis.
    explicit ZYRSNRView(const ui::Rect& frame);
    std::string className() const override { return "ZYRSNRView"; }

    // The bar width.
    void setColumnWidth(float width);
    // The grid (1 to 5 rows), the columns (at most 32) and the labels; again
    // replaces them.
    void setGridRows(int rows, int columns);
    // One sample of 32 bytes: a shorter one counts as zeros (no signal), a
    // longer one is cut. Read during the call only.
    void updateSNRBytes(const std::uint8_t* bytes, std::size_t length);
    void updateSNRBytes(const fnd::Data& bytes);

    void updateSNRData(const std::vector<ZYRSNRData>& data);
    void updateColumnColor(const std::vector<int>& inUse);
    void updateAvgSNR(float avg);
    void updateUsingGps(int count);

    float gridOffsetLeft() const { return gridOffsetLeft_; }
    float gridOffsetRight() const { return gridOffsetRight_; }
    float gridOffsetTop() const { return gridOffsetTop_; }
    float gridOffsetBottom() const { return gridOffsetBottom_; }
    float gridWidth() const;
    float gridHeight() const;
    int rows() const { return rows_; }
    float rowHeight() const { return rowHeight_; }
    const std::shared_ptr<ui::Label>& powerLabel() const { return powerLabel_; }
    const std::shared_ptr<ui::Label>& avgLabel() const { return avgLabel_; }
    const std::shared_ptr<ui::Label>& gpsLabel() const { return gpsLabel_; }
    const std::shared_ptr<ui::Label>& channelLabel() const { return channelLabel_; }
    // "80", "60", "40", "20" down the axis.
    const std::vector<std::shared_ptr<ui::Label>>& valueLabels() const { return valueLabels_; }
    const std::shared_ptr<ZYRSNRScrollContainer>& snrScrollContainer() const { return snrScrollContainer_; }

    void drawRect(ui::Canvas& canvas, const ui::Rect& rect) override;
    bool drawsContent() const override { return true; }

private:
    void removeLabels();
    float gridOffsetLeft_ = 30;
    float gridOffsetRight_ = 0;
    float gridOffsetTop_ = 20;
    float gridOffsetBottom_ = 20;
    int rows_ = 0;
    float rowHeight_ = 0;
    std::shared_ptr<ui::Label> powerLabel_, avgLabel_, gpsLabel_, channelLabel_;
    std::vector<std::shared_ptr<ui::Label>> valueLabels_;
    std::shared_ptr<ZYRSNRScrollContainer> snrScrollContainer_;
};
