#pragma once
// The image-transmission settings panel (top-bar element 6): automatic or
// custom channel choice with the interference chart, the channel list and
// the transmission quality in custom mode, and for the second family's
// product the encoder's three HDMI switches. Its fields mirror what the
// radio and the encoder report; the radio's per-channel power pushes run
// only while it is shown. Laid out by "ZYRRadioSignalView". Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flightkit/ZYROsdParamSettingView.h"
#include "flightkit/ZYRSettingsTable.h"
#include "fnd/Observation.h"
#include "ui/AlertView.h"
#include "ui/TableView.h"

// The custom-channel confirmation.
inline constexpr int kZYRRadioCustomChannelAlertTag = 1001;
// No channel reported yet (-1 taken as unsigned).
inline constexpr std::uint32_t kZYRRadioNoChannel = 0xFFFFFFFFu;
inline constexpr int kZYRRadioChannelCount = 32;
inline constexpr double kZYRRadioRowHeight = 44, kZYRRadioChartRowHeight = 165, kZYRRadioChartRowHeightPad = 186;
// The quality row keeps its slider cell's own height (title above the slider).
inline constexpr double kZYRRadioQualityRowHeight = 60;
inline constexpr double kZYRRadioHeaderHeight = 10, kZYRRadioFooterHeight = 1;

class ZYRRadioSignalView : public ZYROsdParamSettingView, public ZYRSettingsTable, public ui::AlertViewDelegate {
public:
    // What a row is, whatever its place.
    enum class Row { ChannelMode, Chart, ChannelList, Quality, DualOutput, HDMIDisplayOSD, Metric, None };

    using ZYROsdParamSettingView::ZYROsdParamSettingView;
    std::string className() const override { return "ZYRRadioSignalView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;

    // Event, element, title, cells, the parameters and the observers.
    void viewDidInit() override;
    // Shown: reads again and starts the power pushes; hidden: stops them.
    void setIsShow(bool show, bool animated) override;
    using ZYROsdParamSettingView::setIsShow;
    // Reads the six parameters (the store fetches what it does not hold).
    void syncData();
    void reloadData();

    // The quality labels of a unit (1 metric, 0 imperial), slider index = MCS - 1.
    static std::vector<std::string> qualityItems(unsigned unit);
    // The channel list's texts: "radio_channel" and 1..32.
    static std::vector<std::string> channelItems();

    // ---- the mirrors; their setters update the visible rows (not for a slave)
    bool isAuto() const { return isAuto_; }
    std::uint32_t channel() const { return channel_; }
    std::uint32_t mcs() const { return mcs_; }
    bool isHDMIDisplayOSD() const { return isHDMIDisplayOSD_; }
    bool isDualOutput() const { return isDualOutput_; }
    bool isMetric() const { return isMetric_; }
    int unit() const { return unit_; }
    void setIsAuto(bool on);
    void setChannel(std::uint32_t channel);
    // 0 is answered with MCS 1.
    void setMcs(std::uint32_t mcs);
    void setIsHDMIDisplayOSD(bool on);
    void setIsDualOutput(bool on);
    void setIsMetric(bool on);

    // A slave controller: the master/slave function on and this one the slave.
    static bool isSlave();
    Row rowAt(int section, int row) const;
    std::shared_ptr<ui::TableView> settingTableView() const { return settingTableView_.lock(); }

    // ---- the pilot's actions
    void selectChannelMode(std::uint32_t index);
    void selectChannel(std::uint32_t index);
    void selectQuality(std::uint32_t index);
    void switchDualOutput(bool on);
    void switchHDMIDisplayOSD(bool on);
    void switchMetric(bool on);

    // ui::AlertViewDelegate: the custom-channel confirmation only.
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

private:
    std::weak_ptr<ZYRRadioSignalView> weakSelf();
    void bindData();
    std::vector<ZYRSettingsSection> sections();
    ZYRSettingsSection channelSection();
    // The HDMI rows: the video section of a master, the first of a slave.
    std::vector<ZYRSettingsRow> videoRows(std::function<bool()> shown);
    void write(const char* name, const fnd::Value& value);

    std::weak_ptr<ui::TableView> settingTableView_;
    bool isAuto_ = true;
    std::uint32_t channel_ = kZYRRadioNoChannel;
    std::uint32_t mcs_ = 0;
    bool isHDMIDisplayOSD_ = false, isDualOutput_ = false, isMetric_ = false;
    int unit_ = 1;
    std::vector<fnd::Observation> observations_;
    // The mirrored parameters and the unit; their blocks use `this`.
    std::vector<fnd::Observation> subscriptions_;
};
