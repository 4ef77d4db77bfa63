#pragma once
// The engineers' log panel (top-bar element 3): the application's log live,
// filtered by tag, automatic saving per tag, pause and resume of the live
// log, and the reboot of a chosen module. The tag list's items are the
// system's fixed Chinese texts. Laid out by "ZYRLogSettingView". Main thread
// only; the log's notification may come from any thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRPullDownView.h"
#include "flightkit/ZYROsdParamSettingView.h"
#include "fnd/Observation.h"
#include "ui/TextView.h"

class ZYRLogSettingView : public ZYROsdParamSettingView, public ZYRPullDownButtonDelegate {
public:
    // Tags 0 to 3 ("全部", "默认", "通讯数据", "特殊") name no module.
    static constexpr unsigned kFirstDeviceTag = 4;
    static constexpr unsigned kDeviceTypes = 18;

    using ZYROsdParamSettingView::ZYROsdParamSettingView;
    std::string className() const override { return "ZYRLogSettingView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;
    void setDefaults();

    std::shared_ptr<ZYRPullDownView> tagPullDownView() const { return tagPullDownView_.lock(); }
    std::shared_ptr<ui::TextView> logTextView() const { return logTextView_.lock(); }
    std::shared_ptr<ZYRButton> autoSaveBtn() const { return autoSaveBtn_.lock(); }
    std::shared_ptr<ZYRButton> refreshBtn() const { return refreshBtn_.lock(); }
    std::shared_ptr<ZYRButton> rebootBtn() const { return rebootBtn_.lock(); }
    const std::vector<std::string>& logTagArray() const { return logTagArray_; }

    // The 22 items: "全部", "默认", "通讯数据", "特殊", then the device types 1 to 18.
    static std::vector<std::string> tagItems();
    // The log centre's filter of item i: none for 0, the empty tag for 1, item i above.
    static std::optional<ZYRLogTagSet> filterOfTag(unsigned index);

    void didLogString(const std::string& text);
    void didPullDownButton(ZYRPullDownView& view, unsigned selectIndex) override;
    void autoSaveAction();
    void refreshAction();
    void rebootAction();

private:
    unsigned selectedTag() const;
    std::optional<ZYRLogTagSet> selectedSet() const { return filterOfTag(selectedTag()); }

    std::weak_ptr<ZYRPullDownView> tagPullDownView_;
    std::weak_ptr<ui::TextView> logTextView_;
    std::weak_ptr<ZYRButton> autoSaveBtn_, refreshBtn_, rebootBtn_;
    std::vector<std::string> logTagArray_;
    fnd::Observation logToken_;
};
