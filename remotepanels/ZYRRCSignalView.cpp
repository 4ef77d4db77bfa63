/*
 * Runs the remote-controller panel around the linking table: it creates the sub-pages, pushes them
 * as the table or the control-settings page asks, and answers the alerts for joining a master and
 * requesting control. viewDidInit wires everything once, making the pages before it attaches
 * handlers to the master page. Showing and hiding the panel starts and stops the list refresh in
 * the shared ZYRRCLogic. An alert's tag tells the one alert handler which request to send. The
 * save button takes the close button's place while a custom-mode editor pushed from the master
 * page is current.
 */
#include "remotepanels/ZYRRCSignalView.h"

#include <algorithm>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "analytics/Analytics.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/Console.h"
#include "fnd/Format.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/params/ZYRParamValue.h"
#include "remote/ZYRControlModeRules.h"
#include "remote/ZYRRCLogic.h"
#include "remotepanels/ZYRRCControlSettingView.h"
#include "remotepanels/ZYRRCPanelPages.h"
#include "ui/ClassRegistry.h"
#include "ui/Gestures.h"
#include "ui/Image.h"
#include "ui/Keyboard.h"
#include "ui/Strings.h"
#include "ui/TextField.h"

namespace {

constexpr double kSaveFadeSeconds = 0.3;

std::string panelText(const char* key) { return ui::localizedString(key); }

// Tests for digits, not for length: "12345" passes and an empty string fails. joinMaster checks
// the length of four itself.
bool isFourDigitText(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Results other than 0, 1 and 3, 2 among them, are reported as a time-out.
const char* panelControlRightKey(int result) {
    switch (result) {
    case 0: return "rc_request_control_success";
    case 1: return "rc_request_control_failed";
    case 3: return "rc_request_control_had_right";
    default: return "rc_request_control_timeout";
    }
}

}  // namespace

// A panel destroyed while shown has had no setIsShow(false), so the search and refresh it started
// in the shared logic are ended here. After a normal hide the flag is clear and nothing is stopped
// twice.
ZYRRCSignalView::~ZYRRCSignalView() {
    if (refreshing_) {
        auto logic = ZYRRCLogic::sharedInstance();
        logic->setupSearchMode(false);
        logic->stopRefreshRCList();
    }
}

// Gives an empty pointer instead of throwing when no shared_ptr owns the view, for example during
// destruction, so callers lock and test.
std::weak_ptr<ZYRRCSignalView> ZYRRCSignalView::weakSelf() {
    return std::dynamic_pointer_cast<ZYRRCSignalView>(weak_from_this().lock());
}

void ZYRRCSignalView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYROsdParamSettingView::registerOutlets(outlets);
    outlets.outlet("menuView", menuView_);
    outlets.outlet("rcControlSettingView", rcControlSettingView_);
    outlets.outlet("saveButton", saveButton_);
    outlets.outlet("tutorialButton", tutorialButton_);
}

// The pointer is owned by masterChannelView_, so don't keep it. It is null when there is no page
// or the page is of another class.
ZYRRCMasterStickModePage* ZYRRCSignalView::masterPage() const {
    return dynamic_cast<ZYRRCMasterStickModePage*>(masterChannelView_.get());
}

// Creates the pages by class name through the registry, so the concrete classes needn't be
// included here. An unregistered name is logged and leaves its member null, which later code has
// to allow for. With no container the page keeps the frame it was created with.
void ZYRRCSignalView::makePages() {
    auto container = viewContainer();
    auto make = [&container](const char* name) {
        auto page = ui::ClassRegistry::shared().create(name);
        if (!page) {
            fnd::consoleLog("remote-controller panel: the page class %@ is not registered", std::string(name));
            return page;
        }
        if (container) page->setFrame(container->bounds());
        page->setHidden(true);
        return page;
    };
    masterChannelView_ = make(kZYRRCSignalMasterChannelViewClass);
    slaverChannelView_ = make(kZYRRCSignalSlaverChannelViewClass);
    wheelControlGainSettingView_ = make(kZYRRCWheelControlGainSettingViewClass);
    expSettingView_ = make(kZYRRCExpSettingViewClass);
    calibrateView_ = make(kZYRRCCalibrateViewClass);
}

void ZYRRCSignalView::viewDidInit() {
    analytics::logEvent("FPV_RCSettings");
    ZYROsdParamSettingView::viewDidInit();
    // Must come before setMasterChannelView below, which takes the page made here.
    makePages();
    // setupCustomUI
    setTopbarElement(kZYRTopbarElementRCSetting);
    layer()->setCornerRadius(5);
    if (auto title = topBarTitle()) title->setText(panelText("rc_settings"));
    auto weak = weakSelf();
    if (auto save = saveButton()) {
        save->setTitle(panelText("save"));
        save->setHidden(true);
        save->addAction(
            [weak](ui::Control&, const ui::Event*) {
                if (auto s = weak.lock()) s->saveAction();
            },
            ui::ControlEventTouchUpInside);
    }
    if (auto tutorial = tutorialButton()) {
        tutorial->setHidden(true);
        tutorial->setImage(ui::Image::named("question_icon.png"));
        tutorial->addAction(
            [weak](ui::Control&, const ui::Event*) {
                if (auto s = weak.lock()) s->showTutorialButtonAction();
            },
            ui::ControlEventTouchUpInside);
    }
    // setDefaults
    bindData();
    if (auto menu = menuView()) {
        // The delegate is set before the rows are built, so a tap on them already has a receiver.
        menu->setRcDelegate(std::static_pointer_cast<ZYRRCSignalTableViewDelegate>(weak.lock()));
        menu->setDefaults();
        // The table becomes the root, the page popToRootView returns to, unless a root was set
        // before.
        if (!rootView()) setRootView(menu);
    }
    // The move empties the member and the setter puts the same page back, so its gesture and
    // callback are attached through the one path.
    setMasterChannelView(std::move(masterChannelView_));
    layoutIfNeeded();
    setSettingViewPopButtonAction([weak] {
        auto s = weak.lock();
        if (!s || !s->currentView()) return;
        auto tutorial = s->tutorialButton();
        if (!tutorial) return;
        // The tutorial button belongs to the master's stick-mode page. It is hidden when that page
        // is the current view here and shown when the custom editor is; other pages leave it
        // alone.
        if (s->currentView() == s->masterChannelView_) tutorial->setHidden(true);
        else if (s->currentView() == s->customChannelView()) tutorial->setHidden(false);
    });
}

// Call this once for a page: a second call with the same page adds another tap recognizer to it.
// Null clears the member and attaches nothing.
void ZYRRCSignalView::setMasterChannelView(std::shared_ptr<ui::View> page) {
    masterChannelView_ = std::move(page);
    if (!masterChannelView_) return;
    auto weak = weakSelf();
    // Every tap on the page flips the tutorial, as the button does.
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto s = weak.lock()) s->showTutorialButtonAction();
    });
    masterChannelView_->addGestureRecognizer(tap);
    if (auto* master = masterPage()) {
        // Choosing the custom mode hides the tutorial button; the pop action set in viewDidInit
        // shows it again from the editor.
        master->setSelectCustomRCControlModeButtonAction([weak] {
            auto s = weak.lock();
            if (s && s->tutorialButton()) s->tutorialButton()->setHidden(true);
        });
    }
}

void ZYRRCSignalView::bindData() {
    auto weak = weakSelf();
    // The result is kept in a member for the life of the panel. This follows changes; setIsShow
    // also does a read each time the panel appears. Both deliver through giveControlMode, and
    // states other than success leave the page's mode as it was.
    controlModeRefresh_ = ZYRDataManager::autoRefreshByName(
        kParam_RC_ControlMode, [weak](const std::shared_ptr<ZYRParamValue>& v, ParamState state) {
            auto s = weak.lock();
            if (s && state == ParamStateSuccess) s->giveControlMode(v);
        });
}

// Takes the mode from the first byte and ignores the rest. A value that is missing, not yet
// initialised or empty is dropped, as is one that arrives when there is no master page.
void ZYRRCSignalView::giveControlMode(const std::shared_ptr<ZYRParamValue>& value) {
    auto* page = masterPage();
    if (!page || !value || !value->isInit()) return;
    const fnd::Data bytes = value->dataValue();
    if (bytes.size() >= 1) page->setControlMode(bytes[0]);
}

void ZYRRCSignalView::setIsShow(bool show, bool animated) {
    // A repeated call with the same state stops here, so the refresh is started once per showing
    // and stopped once per hiding.
    if (show == isShow()) return;
    ZYROsdParamSettingView::setIsShow(show, animated);
    auto logic = ZYRRCLogic::sharedInstance();
    auto weak = weakSelf();
    if (show) {
        controlModeRead_ = ZYRDataManager::readByName(
            kParam_RC_ControlMode, [weak](const std::shared_ptr<ZYRParamValue>& v, ParamState state) {
                auto s = weak.lock();
                if (s && state == ParamStateSuccess) s->giveControlMode(v);
            });
        logic->startRefreshRCList();
        refreshing_ = true;
        logic->syncCustomFunctionOfButton1([weak](std::uint8_t index) {
            auto s = weak.lock();
            // One test covers both cases: the panel gone, or no settings page in the layout.
            if (auto page = s ? s->rcControlSettingView() : nullptr) page->setFunctioIndexOfButton1(index);
        });
        logic->syncCustomFunctionOfButton2([weak](std::uint8_t index) {
            auto s = weak.lock();
            if (auto page = s ? s->rcControlSettingView() : nullptr) page->setFunctioIndexOfButton2(index);
        });
    } else {
        // Hiding ends a running search as well as the list refresh, since the logic is shared and
        // would outlive the panel.
        logic->setupSearchMode(false);
        logic->stopRefreshRCList();
        refreshing_ = false;
    }
}

// ---- Page stack and the save button

void ZYRRCSignalView::showSaveButton(bool save) {
    auto close = closeButton();
    auto button = saveButton();
    if (close) ::setHidden(*close, save, kSaveFadeSeconds, ZYRPopTransitionFade, nullptr);
    if (button) ::setHidden(*button, !save, kSaveFadeSeconds, ZYRPopTransitionFade, nullptr);
}

void ZYRRCSignalView::pushView(const std::shared_ptr<ui::View>& view, const std::optional<std::string>& title) {
    // An editor pushed from the master's stick-mode page is the one the save button saves.
    const bool editor = view && title && masterChannelView_ && currentView() == masterChannelView_ &&
                        dynamic_cast<ZYRRCCustomModeEditorPage*>(view.get()) != nullptr;
    ZYROsdParamSettingView::pushView(view, title);
    if (!editor) return;
    customChannelView_ = view;
    showSaveButton(true);
}

void ZYRRCSignalView::popView() {
    // Tested before the base pops, while the editor is still the current view; afterwards the save
    // button would stay in place of the close button.
    if (currentView() && currentView() == customChannelView() && !viewStack().empty()) showSaveButton(false);
    ZYROsdParamSettingView::popView();
}

void ZYRRCSignalView::popToRootView() {
    // The same test as in popView, needed here because this leaves the editor without going
    // through popView.
    if (currentView() && currentView() == customChannelView() && !viewStack().empty()) showSaveButton(false);
    ZYROsdParamSettingView::popToRootView();
}

// ---- The linking table's calls

void ZYRRCSignalView::channelViewBtnAction(ZYRRCSignalTableView&) {
    auto page = rcControlSettingView();
    if (!page) return;
    auto weak = weakSelf();
    page->selectStickModeBlock = [weak] {
        auto s = weak.lock();
        if (!s) return;
        // The role is read at the tap, as it may have changed since the page was opened. A role
        // other than 0 or 1 opens nothing.
        const std::uint32_t role = ZYRRCLogic::sharedInstance()->rcType();
        auto tutorial = s->tutorialButton();
        if (role == 0) {
            if (tutorial) tutorial->setHidden(false);
            s->pushView(s->masterChannelView_, panelText("rc_master_stick_mode"));
        } else if (role == 1) {
            if (tutorial) tutorial->setHidden(true);
            s->pushView(s->slaverChannelView_, panelText("rc_slaver_stick_mode"));
        }
    };
    // The logic takes a byte, so larger indexes are held at 255: 300 becomes 255, where a bare
    // cast would wrap it to 44.
    auto button = [](unsigned index) { return static_cast<std::uint8_t>(std::min(index, 255u)); };
    page->selectBackButton1Block = [button](unsigned index) {
        ZYRRCLogic::sharedInstance()->setupCustomFunctionOfButton1(button(index));
    };
    page->selectBackButton2Block = [button](unsigned index) {
        ZYRRCLogic::sharedInstance()->setupCustomFunctionOfButton2(button(index));
    };
    // Holds a pointer to the member, not the page itself, so the page is looked up at the click.
    // The title is kept as a bare pointer and must be a literal or live as long.
    auto pusher = [weak](std::shared_ptr<ui::View> ZYRRCSignalView::*member, const char* title) {
        return [weak, member, title] {
            if (auto s = weak.lock()) s->pushView((*s).*member, panelText(title));
        };
    };
    page->clickWheelControlGain = pusher(&ZYRRCSignalView::wheelControlGainSettingView_, "rc_wheel_control_gain");
    page->clickExpSetting = pusher(&ZYRRCSignalView::expSettingView_, "rc_stick_sensitivity");
    page->clickCalibrate = pusher(&ZYRRCSignalView::calibrateView_, "rc_calibrate");
    const std::uint32_t role = ZYRRCLogic::sharedInstance()->rcType();
    // The page is set for the role before it is pushed. Another role leaves it in the layout it
    // had.
    if (role == 0) page->switchToMaster();
    else if (role == 1) page->switchToSlaver();
    pushView(page, panelText("rc_controlSetting_title"));
}

void ZYRRCSignalView::applyToControlAction(ZYRRCSignalTableView&) {
    auto alert = std::make_shared<ui::AlertView>(panelText("tips"), panelText("rc_request_control"),
                                                 std::static_pointer_cast<ui::AlertViewDelegate>(weakSelf().lock()),
                                                 panelText("cancel"), std::vector<std::string>{panelText("ok")});
    // The tag leads button 1 to requestControlRight in the alert handler; nothing is sent before
    // that.
    alert->setTag(ZYRRCSignalViewControlRightAlert);
    alert->show();
}

void ZYRRCSignalView::didRCTableViewSelectIndex(ZYRRCSignalTableView&, int index) {
    auto logic = ZYRRCLogic::sharedInstance();
    // A master's rows are its slaves, and there is nothing to join.
    if (logic->rcType() == 0) return;
    const auto& masters = logic->masterRCList();
    // The index dates from when the rows were built, so it is tested against the list as it is
    // now.
    if (!masters || masters->empty() || index < 0 || index >= static_cast<int>(masters->size())) return;
    const ZYRRCModel& chosen = (*masters)[static_cast<std::size_t>(index)];
    if (logic->connectedRC() && logic->connectedRC()->ID == chosen.ID) return;
    // The choice is stored in the logic and joinMaster reads it from there. The list can refresh
    // while the alert is open, and the same index might then mean another master.
    logic->setReadyConnectRC(chosen);
    auto alert = std::make_shared<ui::AlertView>(
        panelText("Information"), fnd::format(panelText("rc_connect_information"), chosen.name.value_or("")),
        std::static_pointer_cast<ui::AlertViewDelegate>(weakSelf().lock()), panelText("Cancel"),
        std::vector<std::string>{panelText("OK")});
    alert->setTag(ZYRRCSignalViewJoinAlert);
    // The link password is the master's secret: typed into a secure field.
    alert->setAlertViewStyle(ui::AlertViewStyle::SecureTextInput);
    // The keyboard type is a convenience and doesn't limit the text, so joinMaster checks it
    // again.
    if (auto field = alert->textFieldAtIndex(0)) field->setKeyboardType(ui::KeyboardType::NumberPad);
    alert->show();
}

// The table calls this when the "RC" connection changes. Going to the root leaves pages that may
// suit the old role, and brings back the close button if the editor was open.
void ZYRRCSignalView::needUpdateRCType(ZYRRCSignalTableView&) {
    if (auto tutorial = tutorialButton()) tutorial->setHidden(true);
    popToRootView();
}

void ZYRRCSignalView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    if (buttonIndex != 1) return;
    if (alert.tag() == ZYRRCSignalViewJoinAlert) {
        auto field = alert.textFieldAtIndex(0);
        // Without a field the password is empty, which joinMaster refuses on length.
        joinMaster(field ? field->text() : std::string());
    } else if (alert.tag() == ZYRRCSignalViewControlRightAlert) {
        requestControlRight();
    }
}

void ZYRRCSignalView::showResult(const char* title, const std::string& message, const char* button) {
    // With an empty delegate, the result alert's button only dismisses it and doesn't come back to
    // the handler above.
    auto alert = std::make_shared<ui::AlertView>(panelText(title), message, std::weak_ptr<ui::AlertViewDelegate>(),
                                                 panelText(button));
    alert->setTag(ZYRRCSignalViewResultAlert);
    alert->show();
}

void ZYRRCSignalView::joinMaster(const std::string& password) {
    auto logic = ZYRRCLogic::sharedInstance();
    const auto& master = logic->readyConnectRC();
    if (!master) return;
    // Length and digits are tested separately: "123" and "12a4" are refused, "0042" passes. The
    // password stays a string, so leading zeros are kept.
    if (password.size() != 4 || !isFourDigitText(password)) {
        showResult("Warning", panelText("rc_password_numbernotcorret"), "OK");
        return;
    }
    auto weak = weakSelf();
    logic->requestToMonitor(
        master->ID, master->name.value_or(""), password,
        [weak] {
            auto s = weak.lock();
            if (!s) return;
            s->showResult("Information", panelText("tips_connect_success"), "OK");
            // The reload makes the list read the connected controller again and mark its row.
            if (auto menu = s->menuView()) menu->reloadData();
        },
        [weak] {
            if (auto s = weak.lock()) s->showResult("Information", panelText("tips_connect_failed"), "OK");
        },
        [] {});
}

void ZYRRCSignalView::requestControlRight() {
    analytics::logEvent("FPV_RCSettings_SlaveRCStatus_Button_RequestControl");
    // The result keeps the panel until its alert is shown.
    auto self = weakSelf().lock();
    // The answer is given twice, as an alert and as a tip: result 0 as a plain tip, anything else
    // as a warning. Result 3, for instance, is a warning although the right is already held.
    ZYRRCLogic::sharedInstance()->requestGimbalControlRight([self](int result) {
        const char* key = panelControlRightKey(result);
        if (self) self->showResult("warning", panelText(key), "ok");
        if (result == 0) ZYRTipsManager::showTipsWithTitle(std::string(key), std::nullopt);
        else ZYRTipsManager::showWarning(key);
    });
}

// ---- Custom mode and tutorial

void ZYRRCSignalView::saveAction() {
    analytics::logEvent("FPV_RCSignalView_Button_Save");
    auto editorView = customChannelView();
    auto* editor = dynamic_cast<ZYRRCCustomModeEditorPage*>(editorView.get());
    // Saves only when the editor is the page on screen, so a late tap during a change of page does
    // nothing.
    if (!editor || currentView() != editorView) return;
    // A configuration that leaves out or repeats a function is refused, and the editor stays open
    // for the user to correct it.
    if (!zyrControlModeHasEachFunctionOnce(editor->config())) {
        showResult("warning", panelText("rc_custom_channel_warning"), "ok");
        return;
    }
    editor->saveConfig();
    // Goes through popView so that the close button returns; the configuration is saved first,
    // while the editor is still current.
    popView();
}

// Keeps the flag, the page and the button's picture in step: the tutorial and the custom buttons
// are shown in turn, not together. The flag changes even with no master page.
void ZYRRCSignalView::setTutorialShown(bool shown) {
    isShownTutorialView_ = shown;
    if (auto* page = masterPage()) {
        if (auto tutorial = page->tutorialView()) tutorial->setHidden(!shown);
        if (auto buttons = page->customButtonView()) buttons->setHidden(shown);
    }
    if (auto button = tutorialButton())
        button->setImage(ui::Image::named(shown ? "question_icon_pressed.png" : "question_icon.png"));
}

// Shared by the button and the tap on the master page, so either one undoes the other.
void ZYRRCSignalView::showTutorialButtonAction() { setTutorialShown(!isShownTutorialView_); }
