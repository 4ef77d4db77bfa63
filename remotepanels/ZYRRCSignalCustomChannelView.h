#pragma once
// The custom stick-mapping editor: movement icons of a palette dragged onto
// the eight stick directions, or placed directions dragged onto others; the
// result is a ControlModeData of the variant's mode. The variants name their
// palette and write the mapping (the master's on save, the slave's on every
// drop). Laid out by the variant's class name. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRDragView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "remotepanels/ZYRRCPanelPages.h"

class ZYRRCSignalCustomChannelView;

// No class answers it so far; the editor asks before it calls.
class ZYRRCSignalCustomChannelViewDelegate {
public:
    virtual ~ZYRRCSignalCustomChannelViewDelegate() = default;
    virtual void didCustomChannelViewSaveCustomConfig(ZYRRCSignalCustomChannelView& view, const ControlModeData& config) = 0;
};

class ZYRRCSignalCustomChannelView : public ZYRView, public ZYRDragViewDelegate, public ZYRRCCustomModeEditorPage {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRRCSignalCustomChannelView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void viewDidInit() override;
    // Made ready by its factory: a layout that places it does not load it again.
    void didDecodeFromLayout() override {
        if (loadedLayoutName().empty()) ZYRView::didDecodeFromLayout();
    }

    const ControlModeData& config() const override { return config_; }
    void setConfig(const ControlModeData& config);
    // Tells the delegate, then writes the mapping.
    void saveConfig() override;

    // The mode number edits write into the type.
    virtual std::uint8_t customChannelMode() const { return 4; }
    virtual void setupMode(const ControlModeData& config) { (void)config; }
    // After every edit.
    virtual void didChangeChannel() {}
    // After loading: the variant fills the palette and the targets.
    virtual void initUI() {}

    // Icon a onto target b; target a onto target b (none: off every target).
    void changeChannel(int icon, int stick);
    void changeStick(int stick, std::optional<int> toStick);
    void configToView();

    // ZYRDragViewDelegate: the dragged view is back in its place; the drop's
    // rectangle has its corner at `point` and the view's size.
    void didDragViewDropDownInPoint(ZYRDragView& view, ui::Point point) override;

    const std::vector<std::shared_ptr<ZYRDragView>>& channelIcons() const { return channelIcons_; }
    const std::vector<std::shared_ptr<ZYRDragView>>& stickIcons() const { return stickIcons_; }
    std::shared_ptr<ZYRRCSignalCustomChannelViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRRCSignalCustomChannelViewDelegate> d) { delegate_ = std::move(d); }

protected:
    // The palette in icon order; the targets come from the layout.
    void setChannelIcons(const std::vector<std::weak_ptr<ZYRDragView>>& palette);

private:
    std::optional<int> firstTargetHit(const ui::Rect& r) const;
    void applyEdit(const ControlModeData& edited);

    ControlModeData config_{};
    std::vector<std::shared_ptr<ZYRDragView>> channelIcons_, stickIcons_;
    std::weak_ptr<ZYRDragView> rightStickLeft_, rightStickRight_, rightStickDown_, rightStickUp_;
    std::weak_ptr<ZYRDragView> leftStickDown_, leftStickUp_, leftStickLeft_, leftStickRight_;
    std::weak_ptr<ZYRRCSignalCustomChannelViewDelegate> delegate_;
};
