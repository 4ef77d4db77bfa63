#pragma once
// The slave controller's stick-mode page: default or custom mapping of its
// sticks to the gimbal. Custom from default first writes the empty custom
// mapping {1, 0, 0, 0, 0}, then opens the editor, which writes every drop.
// Follows "RC_SlaverControlMode" for its whole life. Laid out by
// "ZYRRCSignalSlaverChannelView". Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"
#include "flightkit/ZYROsdParamSettingView.h"
#include "fnd/Observation.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "remotepanels/ZYRRCSignalSlaverCustomChannelView.h"
#include "remotepanels/ZYRRCStickModePageParts.h"

// Never called so far.
class ZYRRCSignalSlaverChannelViewDelegate {
public:
    virtual ~ZYRRCSignalSlaverChannelViewDelegate() = default;
};

class ZYRRCSignalSlaverChannelView : public ZYRView, public ZYROsdParamSettingViewProtocol {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRRCSignalSlaverChannelView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    // initUI, then bindData.
    void viewDidInit() override;
    // Made ready by its factory: a layout that places it does not load it again.
    void didDecodeFromLayout() override {
        if (loadedLayoutName().empty()) ZYRView::didDecodeFromLayout();
    }
    void initUI();
    void bindData();

    // Type 0 marks default, 1 custom; any other type changes neither mark.
    void setControlMode(const ControlModeData& mode);
    const ControlModeData& controlMode() const { return controlMode_; }
    // 0 default, 1 custom (opens the editor).
    void selectSlaverControlMode(unsigned mode);
    void defaultButtonAction();
    void customBtnAction();
    void updateCustomControlViewWithImageViewArray(const std::vector<std::shared_ptr<ZYRDragView>>& targets) {
        preview_.update(targets);
    }

    const std::shared_ptr<ZYRRCSignalSlaverCustomChannelView>& slaverCustomChannelView() const { return slaverCustomChannelView_; }
    std::shared_ptr<ui::View> defaultCheckItem() const { return defaultCheckItem_.lock(); }
    std::shared_ptr<ui::View> customCheckItem() const { return customCheckItem_.lock(); }
    std::shared_ptr<ui::View> defaultButtonView() const { return defaultButtonView_.lock(); }
    std::shared_ptr<ui::View> customButtonView() const { return customButtonView_.lock(); }
    std::shared_ptr<ZYRImageView> previewImageView(int target) const { return preview_.imageView(target); }

    void setTopSettingView(const std::shared_ptr<ZYROsdParamSettingView>& panel) override { topSettingView_ = panel; }
    std::shared_ptr<ZYROsdParamSettingView> topSettingView() const { return topSettingView_.lock(); }
    std::shared_ptr<ZYRRCSignalSlaverChannelViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRRCSignalSlaverChannelViewDelegate> d) { delegate_ = std::move(d); }

private:
    ControlModeData controlMode_{};
    std::weak_ptr<ui::View> defaultButtonView_, customButtonView_, defaultCheckItem_, customCheckItem_;
    std::weak_ptr<ZYRLabel> defaultLabel_, customLabel_;
    std::shared_ptr<ZYRRCSignalSlaverCustomChannelView> slaverCustomChannelView_;
    ZYRRCStickPreview preview_;
    ZYRStickModeSeparators separators_;
    std::weak_ptr<ZYROsdParamSettingView> topSettingView_;
    std::weak_ptr<ZYRRCSignalSlaverChannelViewDelegate> delegate_;
    fnd::Observation controlModeRefresh_;
};
