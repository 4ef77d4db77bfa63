#pragma once
// The channel interference chart's drawing: for each radio channel the power
// the ground radio measures on it (0..100 from -100..-60 dBm) as a bar, red
// above 20, blue for the channel in use, green otherwise, with its running
// average as a white line of dots; the whole range or only the legal band
// (channels 13..20, 1-based). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"
#include "ui/Color.h"

class ZYRRadioSnrDrawView : public ZYRView {
public:
    static constexpr int kChannelCount = 32;
    static constexpr std::uint8_t kMinLegalPoint = 13, kMaxLegalPoint = 20;
    // The average restarts after this many updates.
    static constexpr int kAverageRun = 1000;
    // Powers above this are red (an RSSI above -92 dBm).
    static constexpr float kInterferencePower = 20;
    static constexpr float kScaleLabelOffset = 16;

    static constexpr ui::Color kBlue = ui::Color::rgb(38, 127, 229);
    static constexpr ui::Color kRed = ui::Color::rgb(231, 43, 43);
    static constexpr ui::Color kGreen = ui::Color::rgb(71, 143, 13);

    ZYRRadioSnrDrawView();
    // Made in code: set up at once.
    explicit ZYRRadioSnrDrawView(const ui::Rect& frame);
    std::string className() const override { return "ZYRRadioSnrDrawView"; }
    void awakeFromNib() override;

    // One power push: one RSSI in dBm per channel.
    void updatePoints(const std::int8_t* rssi, int count);
    // Both arrays and the average run back to zero; no redraw.
    void clearPoints();
    // 0-based index of the channel in use; drawn at the next redraw.
    void setCurrentPoint(std::uint8_t point) { currentPoint_ = point; }
    void setShowIllegalPoints(bool show);

    // The power of one RSSI: clamped to -100..-60 dBm, then 0..100.
    static float powerForRSSI(int rssi);
    // The bar colour of a channel.
    ui::Color barColor(int index) const;

    const std::vector<float>& points() const { return points_; }
    const std::vector<float>& averagePoints() const { return averagePoints_; }
    int count() const { return count_; }
    int averageCount() const { return averageCount_; }
    const ui::Rect& originFrame() const { return originFrame_; }
    std::uint8_t currentPoint() const { return currentPoint_; }
    std::uint8_t minLegalPoint() const { return minLegalPoint_; }
    void setMinLegalPoint(std::uint8_t p) { minLegalPoint_ = p; }
    std::uint8_t maxLegalPoint() const { return maxLegalPoint_; }
    void setMaxLegalPoint(std::uint8_t p) { maxLegalPoint_ = p; }
    bool showIllegalPoints() const { return showIllegalPoints_; }
    const std::vector<std::shared_ptr<ZYRLabel>>& scaleXLabels() const { return scaleXLabels_; }
    const std::shared_ptr<ZYRLabel>& ismChannelsLabel() const { return ismChannelsLabel_; }
    float scaleLabelOffset() const { return scaleLabelOffset_; }
    void setScaleLabelOffset(float offset) { scaleLabelOffset_ = offset; }
    const ui::Rect& containerRect() const { return containerRect_; }
    void setContainerRect(const ui::Rect& rect) { containerRect_ = rect; }

    void drawRect(ui::Canvas& canvas, const ui::Rect& rect) override;
    bool drawsContent() const override { return true; }

private:
    void initObject();
    void initUI();
    // The legal band's channels, at least one.
    int legalCount() const;

    std::vector<float> points_;
    std::vector<float> averagePoints_;
    int count_ = kChannelCount;
    int averageCount_ = 0;
    ui::Rect originFrame_;
    std::uint8_t currentPoint_ = 0;
    std::uint8_t minLegalPoint_ = kMinLegalPoint;
    std::uint8_t maxLegalPoint_ = kMaxLegalPoint;
    bool showIllegalPoints_ = true;
    std::vector<std::shared_ptr<ZYRLabel>> scaleXLabels_;
    std::shared_ptr<ZYRLabel> ismChannelsLabel_;
    float scaleLabelOffset_ = kScaleLabelOffset;
    ui::Rect containerRect_;
};
