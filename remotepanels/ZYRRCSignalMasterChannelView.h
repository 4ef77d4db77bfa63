#pragma once
// The master controller's stick-mode page: the four modes (Japanese, USA,
// Chinese, custom) as a 2 x 2 grid, each change confirmed by the tag-101
// alert; the custom button previews the custom mapping and opens its editor
// on the panel that shows the page. A fixed mode keeps the custom channel
// bytes. Follows "RC_ControlMode" for its whole life. Serves the remote-
// controller panel and the pre-flight check list. Laid out by
// "ZYRRCSignalMasterChannelView". Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRDragView.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"
#include "flightkit/ZYROsdParamSettingView.h"
#include "fnd/Observation.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "remotepanels/ZYRRCPanelPages.h"
#include "remotepanels/ZYRRCSignalMasterCustomChannelView.h"
#include "remotepanels/ZYRRCStickModePageParts.h"
#include "ui/AlertView.h"

inline constexpr int kZYRSelectMasterModeAlertTag = 101;

// Never called so far.
class ZYRRCSignalMasterChannelViewDelegate {
public:
    virtual ~ZYRRCSignalMasterChannelViewDelegate() = default;
};

class ZYRRCSignalMasterChannelView : public ZYRView,
                                     public ui::AlertViewDelegate,
                                     public ZYROsdParamSettingViewProtocol,
                                     public ZYRRCMasterStickModePage {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRRCSignalMasterChannelView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    // setupDefualUI, then bindData.
    void viewDidInit() override;
    // Made ready by its factory: a layout that places it does not load it again.
    void didDecodeFromLayout() override {
        if (loadedLayoutName().empty()) ZYRView::didDecodeFromLayout();
    }
    void setupDefualUI();
    void bindData();

    // 1 Japanese, 2 USA, 3 Chinese, 4 custom: the selection mark shown.
    void setControlMode(unsigned mode) override;
    unsigned controlMode() const { return controlMode_; }
    const ControlModeData& config() const { return config_; }
    void setConfig(const ControlModeData& config) { config_ = config; }
    unsigned pendingControlMode() const { return selectControlMode_; }
    // A confirmed mode: 4 opens the editor, 1-3 write the mode with the channel bytes kept.
    void selectControlMode(unsigned mode);

    void usbBtnAction();
    void jpBtnAction();
    void chineseBtnAction();
    void customBtnAction();
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // The preview copies the editor's eight targets.
    void updateCustomControlViewWithImageViewArray(const std::vector<std::shared_ptr<ZYRDragView>>& targets);
    static void updateImageInImageView(ZYRImageView& imageView, const ZYRImageView& source) {
        ZYRRCStickPreview::updateImageInImageView(imageView, source);
    }

    const std::shared_ptr<ZYRRCSignalMasterCustomChannelView>& masterCustomChannelView() const { return masterCustomChannelView_; }
    const std::function<void()>& selectCustomRCControlModeButtonAction() const { return selectCustomRCControlModeButtonAction_; }
    void setSelectCustomRCControlModeButtonAction(std::function<void()> action) override {
        selectCustomRCControlModeButtonAction_ = std::move(action);
    }
    const std::shared_ptr<ui::AlertView>& controlModeAlertView() const { return controlModeAlertView_; }
    std::shared_ptr<ui::View> tutorialView() const override { return tutorialView_.lock(); }
    std::shared_ptr<ui::View> customButtonView() const override { return customButtonView_.lock(); }
    std::shared_ptr<ui::View> jpButtonView() const { return jpButtonView_.lock(); }
    std::shared_ptr<ui::View> usButtonView() const { return usButtonView_.lock(); }
    std::shared_ptr<ui::View> chineseButtonView() const { return chineseButtonView_.lock(); }
    // The selection marks of modes 1..4.
    std::shared_ptr<ui::View> modeSelectedIcon(unsigned mode) const;
    // The preview of target s (the editor's order).
    std::shared_ptr<ZYRImageView> previewImageView(int target) const { return preview_.imageView(target); }

    void setTopSettingView(const std::shared_ptr<ZYROsdParamSettingView>& panel) override { topSettingView_ = panel; }
    std::shared_ptr<ZYROsdParamSettingView> topSettingView() const { return topSettingView_.lock(); }
    std::shared_ptr<ZYRRCSignalMasterChannelViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRRCSignalMasterChannelViewDelegate> d) { delegate_ = std::move(d); }

private:
    void askFor(unsigned mode);

    unsigned controlMode_ = 2;
    ControlModeData config_{};
    unsigned selectControlMode_ = 0;
    std::shared_ptr<ui::AlertView> controlModeAlertView_;
    std::shared_ptr<ZYRRCSignalMasterCustomChannelView> masterCustomChannelView_;
    std::function<void()> selectCustomRCControlModeButtonAction_;
    std::weak_ptr<ui::View> usModeSelectedIcon_, jpModeSelectedIcon_, chModeSelectedIcon_, customModeSelectedIcon_;
    std::weak_ptr<ui::View> usButtonView_, jpButtonView_, chineseButtonView_, customButtonView_;
    std::weak_ptr<ZYRLabel> mode1Label_, mode2Label_, mode3Label_, customModeLabel_;
    std::weak_ptr<ui::View> tutorialView_, tipsView_;
    std::weak_ptr<ZYRLabel> tipsLabel_, upLabel_, downLabel_, turnLeftLabel_, turnRightLabel_, leftLabel_, rightLabel_,
        towardLabel_, backLabel_;
    ZYRRCStickPreview preview_;
    ZYRStickModeSeparators separators_;
    std::weak_ptr<ZYROsdParamSettingView> topSettingView_;
    std::weak_ptr<ZYRRCSignalMasterChannelViewDelegate> delegate_;
    fnd::Observation controlModeRefresh_;
};
