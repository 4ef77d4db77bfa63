/*
 * Turns samples of 32 bytes into a bar chart with a grid, a mean and a count in use. ZYRSNRView
 * sorts the entries into those with and without a signal, gives each a column and passes them to
 * the scroll container, which finds the column for a channel and sets its bar. setGridRows has to
 * come before the samples, because it makes the columns and labels; until then an update finds
 * nothing to change. The chart paints the grid lines itself, while each column paints its own bar.
 */
#include "remotepanels/ZYRSNRView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "remote/radio/ZYRChannelConfig.h"
#include "ui/Canvas.h"
#include "ui/Font.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The range given to each new column. It belongs with the axis labels in setGridRows: with five
// rows 80 is the top line and 0 the bottom one.
constexpr float kSNRMax = 80, kSNRMin = 0;
constexpr double kValueLabelHeight = 12;

ui::Color barRed() { return ui::Color::red().withAlpha(0.6); }

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, const std::string& text, double fontSize,
                                     ui::TextAlignment alignment) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setText(text);
    l->setFont(ui::Font::systemFont(fontSize));
    l->setTextColor(ui::Color::red());
    l->setTextAlignment(alignment);
    l->setBackgroundColor(ui::Color::clear());
    return l;
}

std::string printed(const char* format, double value) {
    // snprintf writes at most 32 bytes with the terminator, so a longer result is cut.
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- sample

namespace {
float& snrMinFrequency() {
    static float value = 0;
    return value;
}
float& snrFrequencyStep() {
    static float value = 0;
    return value;
}
}  // namespace

void ZYRSNRData::setSNRPropertyWithMaxFreq(float, float minFreq, float step) {
    snrMinFrequency() = minFreq;
    snrFrequencyStep() = step;
}

int ZYRSNRData::ChannelForFrequency(float frequency) {
    const float step = snrFrequencyStep();
    // Written as a negation so that a NaN step is caught together with zero and negative ones.
    if (!(step > 0)) return 0;
    // With a lowest frequency of 100 and a step of 5, 112 gives 2.4 and so channel 2. The cast
    // truncates towards zero, so 97 (-0.6) gives 0.
    return static_cast<int>((frequency - snrMinFrequency()) / step);
}

// ---------------------------------------------------------------- column

ZYRSNRColumn::ZYRSNRColumn(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    colWidth_ = float(frame.width());
    curValueLabel_ = std::make_shared<ui::Label>(ui::Rect(0, frame.height() - kValueLabelHeight, frame.width(),
                                                          kValueLabelHeight));
    curValueLabel_->setFont(ui::Font::systemFont(10));
    curValueLabel_->setTextColor(ui::Color::white());
    curValueLabel_->setTextAlignment(ui::TextAlignment::Center);
    curValueLabel_->setBackgroundColor(ui::Color::clear());
    addSubview(curValueLabel_);
}

void ZYRSNRColumn::setSNRMax(float max, float min) {
    maxPowerValue_ = max;
    minPowerValue_ = min;
    ui::Rect f = frame();
    // The top stays and the column grows downwards: a range of 80 on a column 60 high makes it 80
    // high. The value label is not moved here; the next updatePower places it by the new height.
    if (max - min > f.height()) setFrame({f.x(), f.y(), f.width(), max - min});
}

void ZYRSNRColumn::setColumnWidth(float width) {
    colWidth_ = width;
    ui::Rect l = curValueLabel_->frame();
    // Four bar widths starting 1.5 widths to the left put the label's centre at half a width, the
    // middle of the bar. For a bar of 8 it runs from -12 to 20, leaving room for digits wider than
    // the bar.
    curValueLabel_->setFrame({-1.5 * width, l.y(), 4.0 * width, l.height()});
    setNeedsDisplay();
}

void ZYRSNRColumn::setColumnColor(ui::Color color) {
    colColor_ = color;
    setNeedsDisplay();
}

void ZYRSNRColumn::updatePower(float power) {
    // A value outside the range leaves the last bar and number standing. The last condition also
    // keeps the division below from a zero range.
    if (power < minPowerValue_ || power > maxPowerValue_ || maxPowerValue_ <= minPowerValue_) return;
    double height = frame().height();
    // In a column 160 high with the range 0 to 80, a power of 40 gives a bar of 160 * 40 / 80 =
    // 80.
    colHeight_ = float(height * (power - minPowerValue_) / (maxPowerValue_ - minPowerValue_));
    curValueLabel_->setText(std::to_string(int(power)));
    ui::Rect l = curValueLabel_->frame();
    // The label's lower edge rests on the bar: with height 160, a bar of 80 and a label of 12, y
    // is 68 and the label ends at 80, where the bar begins.
    curValueLabel_->setFrame({l.x(), height - l.height() - colHeight_, l.width(), l.height()});
    setNeedsDisplay();
}

void ZYRSNRColumn::drawRect(ui::Canvas& canvas, const ui::Rect&) {
    double h = bounds().height();
    canvas.setStrokeColor(ui::Color::white());
    canvas.setLineWidth(1);
    // Drawn before the bar, so the bar lies over the guide.
    canvas.drawLine({colWidth_ / 2.0, 0}, {colWidth_ / 2.0, h});
    canvas.fillRect({0, h - colHeight_, colWidth_, colHeight_}, colColor_);
}

// ---------------------------------------------------------------- container

ZYRSNRScrollContainer::ZYRSNRScrollContainer(const ui::Rect& frame) : ui::ScrollView(frame) {
    // Read at the chart's creation: the range holds for the run.
    const auto config = ZYRChannelConfig::defaultConfig();
    startChannelIndex_ = config->startChannelIdex();
    endChannelIndex_ = config->endChannelIndex();
}

// Only columns generated afterwards take this width; the existing ones keep theirs.
void ZYRSNRScrollContainer::setSNRColumnWidth(float width) { snrColumnWidth_ = std::min(width, columnWidth_); }

void ZYRSNRScrollContainer::setTopInset(float top, float bottomInset) {
    topInset_ = top;
    bottomInset_ = bottomInset;
    // Taken from the frame at the time of the call and read by generateSNRColumns, so the insets
    // have to be set first. A frame lower than both insets gives 0, not a negative height.
    columnHeight_ = std::max(0.0f, float(frame().height()) - top - bottomInset);
}

void ZYRSNRScrollContainer::generateSNRColumns(int n) {
    // The old views leave the container before the lists are cleared, as the lists are the only
    // handle this class keeps on them.
    for (auto& c : snrColumns_) c->removeFromSuperview();
    for (auto& l : mFooterLabels_) l->removeFromSuperview();
    snrColumns_.clear();
    mFooterLabels_.clear();
    n = std::clamp(n, 0, kMaxChannel + 1);
    // One spacing more than there are columns, because the first is centred at one spacing and not
    // at 0: 32 columns take 33 * 20 = 660.
    setContentSize({(n + 1) * double(columnWidth_), columnHeight_ + 20.0});
    for (int j = 1; j <= n; ++j) {
        // j counts from 1 while the list counts from 0. Column j is centred at j * 20, so with
        // bars of 8 the first runs from 16 to 24.
        auto column = std::make_shared<ZYRSNRColumn>(
            ui::Rect(j * columnWidth_ - snrColumnWidth_ / 2, topInset_, snrColumnWidth_, columnHeight_));
        column->setColumnColor(barRed());
        column->setSNRMax(kSNRMax, kSNRMin);
        column->setColumnWidth(snrColumnWidth_);
        // Has to follow setSNRMax: with a new column's range of 0 to 0 this call would return at
        // once. It shows "0" at the foot of the column, whose height setSNRMax may have changed.
        column->updatePower(0);
        addSubview(column);
        snrColumns_.push_back(column);
        auto footer = makeLabel({j * columnWidth_ - 2.0 * snrColumnWidth_, columnHeight_ + topInset_ + 5.0,
                                 4.0 * snrColumnWidth_, 12},
                                std::to_string(j), 14, ui::TextAlignment::Center);
        addSubview(footer);
        mFooterLabels_.push_back(footer);
    }
}

void ZYRSNRScrollContainer::updateSNRData(const std::vector<ZYRSNRData>& data) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The bar is found by the entry's channel, but the footer below by its position in the
        // list, so callers should keep the two equal.
        updatePower(data[i].power(), data[i].channel());
        if (i < mFooterLabels_.size()) mFooterLabels_[i]->setText(std::to_string(data[i].dataId()));
    }
}

void ZYRSNRScrollContainer::updateColumnColors(const std::vector<int>& inUse) {
    if (inUse.empty()) return;
    // All columns go back to red first, so one that is no longer listed loses its green.
    for (auto& c : snrColumns_) c->setColumnColor(barRed());
    for (int i : inUse)
        if (i >= 0 && std::size_t(i) < snrColumns_.size()) snrColumns_[std::size_t(i)]->setColumnColor(ui::Color::green());
}

void ZYRSNRScrollContainer::updatePower(int power, int channel) {
    // The check against the first index comes before the subtraction, which would otherwise go
    // negative and wrap to a huge size_t. With a first index of 1, channel 3 is column 2.
    if (power == -1 || channel < startChannelIndex_ || channel > endChannelIndex_ || channel > kMaxChannel) return;
    const std::size_t index = std::size_t(channel - startChannelIndex_);
    if (index < snrColumns_.size()) snrColumns_[index]->updatePower(float(power));
}

// ---------------------------------------------------------------- chart

ZYRSNRView::ZYRSNRView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    snrScrollContainer_ =
        std::make_shared<ZYRSNRScrollContainer>(ui::Rect(gridOffsetLeft_, 0, gridWidth(), frame.height()));
    // The same values as the grid's top and bottom offsets, so bars and grid cover the same
    // height: in a chart 200 high both get 160. Change them together.
    snrScrollContainer_->setTopInset(20, 20);
    snrScrollContainer_->setSNRColumnWidth(8);
    snrScrollContainer_->setBackgroundColor(ui::Color::clear());
    addSubview(snrScrollContainer_);
}

float ZYRSNRView::gridWidth() const {
    return std::max(0.0f, float(bounds().width()) - gridOffsetLeft_ - gridOffsetRight_);
}

float ZYRSNRView::gridHeight() const {
    return std::max(0.0f, float(bounds().height()) - gridOffsetTop_ - gridOffsetBottom_);
}

void ZYRSNRView::setColumnWidth(float width) { snrScrollContainer_->setSNRColumnWidth(width); }

void ZYRSNRView::removeLabels() {
    // The pointers are null before the first setGridRows, hence the test.
    for (auto* l : {&powerLabel_, &avgLabel_, &gpsLabel_, &channelLabel_})
        if (*l) {
            (*l)->removeFromSuperview();
            l->reset();
        }
    for (auto& l : valueLabels_) l->removeFromSuperview();
    valueLabels_.clear();
}

void ZYRSNRView::setGridRows(int rows, int columns) {
    // The grid has a colour for each of at most five rows.
    rows_ = std::clamp(rows, 1, kMaxRows);
    const float left = gridOffsetLeft_, top = gridOffsetTop_;
    // Rows are lines, so five of them enclose four gaps: a grid 160 high gives 40 each. A single
    // row would divide by zero and takes the whole height.
    rowHeight_ = rows_ == 1 ? gridHeight() : gridHeight() / float(rows_ - 1);
    snrScrollContainer_->generateSNRColumns(columns);
    removeLabels();
    static const char* const kValues[] = {"80", "60", "40", "20"};
    // The bottom line gets no label. With rows_ at most 5, i stays below 4, the size of kValues.
    for (int i = 0; i < rows_ - 1; ++i) {
        auto l = makeLabel({left - 22.0, top + i * rowHeight_ - 6.0, 20, 12}, kValues[i], 11, ui::TextAlignment::Left);
        addSubview(l);
        valueLabels_.push_back(l);
    }
    powerLabel_ = makeLabel({left - 45.0, top, 40, 15}, "SNR", 12, ui::TextAlignment::Center);
    powerLabel_->setTransform(ui::AffineTransform::rotation(-kPi / 2));
    addSubview(powerLabel_);
    // The badges are children of the chart, not of the scroll container, so they stay in place
    // while the columns scroll.
    auto badge = [this](double x) {
        auto l = makeLabel({x, 25, 50, 25}, "0", 14, ui::TextAlignment::Center);
        l->setBackgroundColor(ui::Color::yellow().withAlpha(0.4));
        l->layer()->setCornerRadius(5);
        l->setClipsToBounds(true);
        addSubview(l);
        return l;
    };
    avgLabel_ = badge(60);
    gpsLabel_ = badge(140);
    channelLabel_ =
        makeLabel({left + gridWidth() - 50.0, top + gridHeight() + 20.0, 50, 15}, "CH", 12, ui::TextAlignment::Center);
    addSubview(channelLabel_);
    setNeedsDisplay();
}

void ZYRSNRView::updateSNRBytes(const fnd::Data& bytes) { updateSNRBytes(bytes.bytes(), bytes.size()); }

void ZYRSNRView::updateSNRBytes(const std::uint8_t* bytes, std::size_t length) {
    std::array<std::uint8_t, kEntries> sample{};
    // A null pointer leaves the whole sample at 0, whatever the length says.
    if (bytes) std::copy_n(bytes, std::min(length, kEntries), sample.begin());
    std::vector<ZYRSNRData> valid, noSignal;
    std::vector<float> values;
    std::vector<int> inUse;
    for (std::size_t i = 0; i < kEntries; ++i) {
        const int id = int(i) + 1;
        // 0xB0 is the value 48 with the in-use bit set. 0x94 is the value 20, below the limit of
        // 21, so it counts as no signal and its in-use bit is not looked at.
        const std::uint8_t v = sample[i] & 0x7F;
        if (v < kNoSignalBelow) {
            // Power 0 empties the bar that an earlier sample may have left; the channel is a
            // placeholder until the valid entries are counted.
            noSignal.emplace_back(0, 0, id);
            continue;
        }
        // The size before adding is the next free column. If entries 1 and 3 have a signal and 2
        // has none, entry 3 goes to column 1 and still shows the number 3.
        const int channel = int(valid.size());
        valid.emplace_back(v, channel, id);
        values.push_back(v);
        if (sample[i] & 0x80) inUse.push_back(channel);
    }
    // Entries with a signal fill the columns from the left, in their order.
    for (std::size_t k = 0; k < noSignal.size(); ++k) noSignal[k].resetChannel(int(valid.size() + k));
    // Descending order puts the best values first. The sum is divided by as many as there are, up
    // to five: 50, 40 and 30 give 40.0, and no values leave the mean at 0.
    std::sort(values.begin(), values.end(), std::greater<>());
    const std::size_t best = std::min<std::size_t>(5, values.size());
    float mean = 0;
    for (std::size_t k = 0; k < best; ++k) mean += values[k];
    if (best) mean /= float(best);
    // Appended behind the valid entries, so that each entry's position equals its channel, which
    // the footers in the container depend on.
    valid.insert(valid.end(), noSignal.begin(), noSignal.end());
    updateSNRData(valid);
    updateAvgSNR(mean);
    updateUsingGps(int(inUse.size()));
    updateColumnColor(inUse);
}

void ZYRSNRView::updateSNRData(const std::vector<ZYRSNRData>& data) {
    if (!data.empty()) snrScrollContainer_->updateSNRData(data);
}

void ZYRSNRView::updateColumnColor(const std::vector<int>& inUse) { snrScrollContainer_->updateColumnColors(inUse); }

void ZYRSNRView::updateAvgSNR(float avg) {
    if (avgLabel_) avgLabel_->setText(printed("%0.1f", avg));
}

void ZYRSNRView::updateUsingGps(int count) {
    if (gpsLabel_) gpsLabel_->setText(std::to_string(count));
}

void ZYRSNRView::drawRect(ui::Canvas& canvas, const ui::Rect&) {
    // rows_ is 0 until setGridRows, and the colour index rows_ - 1 below would then lie before the
    // array.
    if (rows_ < 1) return;
    static const ui::Color kRowColors[kMaxRows] = {ui::Color::white(), ui::Color::red(), ui::Color::yellow(),
                                                   ui::Color::green(), ui::Color::red()};
    const double left = gridOffsetLeft_, top = gridOffsetTop_;
    for (int i = 0; i < rows_; ++i) {
        const double y = top + i * rowHeight_;
        canvas.setStrokeColor(kRowColors[i]);
        canvas.setLineWidth(i == rows_ - 1 ? 2.5 : 1);
        canvas.drawLine({left, y}, {left + gridWidth(), y});
    }
    // The vertical axis takes the colour and width of the bottom line, so the two look like one
    // frame.
    canvas.setStrokeColor(kRowColors[rows_ - 1]);
    canvas.setLineWidth(2.5);
    canvas.drawLine({left, top}, {left, top + gridHeight()});
}
