/*
 * Shows the application's log in a text view, with a tag list that narrows it and buttons that
 * save it automatically, pause it and reboot the chosen module. The index picked in the tag list
 * drives the rest: filterOfTag turns it into the log centre's filter, and rebootAction turns it
 * into a device type. The saving state lives in the shared log centre, so setDefaults reads it
 * back when the panel loads. New text then arrives through the observer that viewDidInit adds once
 * the first content is set.
 */
#include "flight/ZYRLogSettingView.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/NSString+RemoteLog.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "ui/Layer.h"
#include "ui/Strings.h"

namespace log_setting {
constexpr const char* kFixedTags[] = {"全部", "默认", "通讯数据", "特殊"};
constexpr double kRebootInterval = 1.0;
constexpr int kRebootRetries = 3;
}  // namespace log_setting

using namespace log_setting;

std::vector<std::string> ZYRLogSettingView::tagItems() {
    std::vector<std::string> items(std::begin(kFixedTags), std::end(kFixedTags));
    // Type 1 lands at index 4, which is kFirstDeviceTag, and type 18 at index 21. rebootAction
    // reverses this mapping, so a further fixed tag needs kFirstDeviceTag raised with it.
    for (unsigned type = 1; type <= kDeviceTypes; ++type) items.push_back(tagWithSendType(static_cast<std::uint8_t>(type)));
    return items;
}

// Two kinds of index give no filter: 0, and one past the end of the list, such as 22. The caller
// can't tell them apart.
std::optional<ZYRLogTagSet> ZYRLogSettingView::filterOfTag(unsigned index) {
    if (index == 0) return std::nullopt;
    if (index == 1) return ZYRLogTagSet{""};
    const auto items = tagItems();
    if (index >= items.size()) return std::nullopt;
    return ZYRLogTagSet{items[index]};
}

void ZYRLogSettingView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYROsdParamSettingView::registerOutlets(outlets);
    outlets.outlet("tagPullDownView", tagPullDownView_);
    outlets.outlet("logTextView", logTextView_);
    outlets.outlet("autoSaveBtn", autoSaveBtn_);
    outlets.outlet("refreshBtn", refreshBtn_);
    outlets.outlet("rebootBtn", rebootBtn_);
    outlets.action("autoSaveAction", [this](ui::Control&, const ui::Event*) { autoSaveAction(); });
    outlets.action("refreshAction", [this](ui::Control&, const ui::Event*) { refreshAction(); });
    outlets.action("rebootAction", [this](ui::Control&, const ui::Event*) { rebootAction(); });
}

void ZYRLogSettingView::viewDidInit() {
    ZYROsdParamSettingView::viewDidInit();
    setDefaults();
    // The token is a member: a delivery queued for the main thread is dropped with the panel.
    logToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRLogNotification,
        [this](const fnd::Notification& note) {
            if (const auto* text = note.objectAs<std::string>()) didLogString(*text);
        },
        fnd::Delivery::MainQueue);
}

void ZYRLogSettingView::setDefaults() {
    setTopbarElement(kZYRTopbarElementLogSetting);
    if (auto title = topBarTitle()) title->setText(ui::localizedString("debug_log_setting_title"));
    // Selected means that the live log is paused, so only that state gets the title that offers to
    // resume it.
    if (auto button = refreshBtn()) button->setTitle(ui::localizedString("debug_log_resume"), ui::ControlStateSelected);
    auto centre = ZYRLogCenter::defaultCenter();
    if (auto text = logTextView()) {
        text->layer()->setCornerRadius(5.0);
        text->setClipsToBounds(true);
        ::setText(*text, centre->logContent(), true);
    }
    logTagArray_ = tagItems();
    if (auto list = tagPullDownView()) {
        list->setItems(logTagArray_);
        // shared_from_this needs the panel to be owned by a shared_ptr already when viewDidInit
        // runs.
        auto self = std::dynamic_pointer_cast<ZYRLogSettingView>(shared_from_this());
        list->setDelegate(std::weak_ptr<ZYRPullDownButtonDelegate>(self));
    }
    if (auto button = autoSaveBtn()) button->setSelected(centre->isAutoSave());
}

void ZYRLogSettingView::didLogString(const std::string& text) {
    ZYR_ASSERT_MAIN_THREAD();
    // Off screen nothing is drawn: at the application's end the links' last
    // lines arrive after the window (and the text layout it needs) is gone.
    if (!window()) return;
    if (auto view = logTextView()) ::setText(*view, text, true);
}

unsigned ZYRLogSettingView::selectedTag() const {
    auto list = tagPullDownView();
    return list ? list->selectedIndex() : 0;
}

void ZYRLogSettingView::didPullDownButton(ZYRPullDownView&, unsigned selectIndex) {
    auto centre = ZYRLogCenter::defaultCenter();
    const auto set = filterOfTag(selectIndex);
    centre->setFilterSet(set);
    // The button follows the newly chosen tag: the overall flag for tag 0, the tag's own saving
    // for the others.
    if (auto button = autoSaveBtn()) button->setSelected(selectIndex == 0 ? centre->isAutoSave() : centre->isAutoSaveLog(set));
}

void ZYRLogSettingView::autoSaveAction() {
    analytics::logEvent("FPV_LogSettingView_Button_AutoSave");
    auto button = autoSaveBtn();
    if (!button) return;
    auto centre = ZYRLogCenter::defaultCenter();
    const unsigned tag = selectedTag();
    // The button's state decides whether this press starts or stops saving, which is why
    // setDefaults and didPullDownButton bring it in step with the log centre.
    const bool saving = button->isSelected();
    if (tag == 0) centre->setIsAutoSave(!saving);
    else if (saving) centre->stopAutoSave(selectedSet());
    else centre->autoSaveLog(selectedSet());
    button->setSelected(!saving);
}

void ZYRLogSettingView::refreshAction() {
    analytics::logEvent("FPV_LogSettingView_Button_Refresh");
    auto button = refreshBtn();
    if (!button) return;
    auto centre = ZYRLogCenter::defaultCenter();
    const bool paused = button->isSelected();
    if (paused) {
        centre->logToNotification();
        centre->setIsLogToNotification(true);
    } else {
        centre->setIsLogToNotification(false);
    }
    button->setSelected(!paused);
}

void ZYRLogSettingView::rebootAction() {
    analytics::logEvent("FPV_LogSettingView_Button_Reboot");
    const unsigned tag = selectedTag();
    // Only indexes 4 to 21 name a module. Leaving early for 0 to 3 also keeps the unsigned
    // subtraction below from wrapping.
    if (tag < kFirstDeviceTag || tag >= kFirstDeviceTag + kDeviceTypes) return;
    // Subtracts 3, so tag 4 gives device type 1 and tag 21 gives type 18.
    auto pack = ZYRCommonRebootDevicePack::packWithType(static_cast<std::uint8_t>(tag - (kFirstDeviceTag - 1)));
    if (!pack) return;
    pack->setRetryInterval(kRebootInterval);
    pack->setRetryTime(kRebootRetries);
    ZYRPackManager::sharedInstance()->sendPack(pack, nullptr);
}
