#pragma once
// What the remote-controller panel asks of the stick-mode pages, which it
// makes by class name (their headers are not its own). A page that does not
// take part gives nothing: the panel's calls then do nothing. The methods
// are those the pages have anyway, so taking part is only naming the base.

#include <functional>
#include <memory>

#include "protocol/commands/ZYRRCRecords.h"

namespace ui {
class View;
}

// A custom stick-mode editor; pushed from the master's stick-mode page it is
// the one the panel's save button saves.
class ZYRRCCustomModeEditorPage {
public:
    virtual ~ZYRRCCustomModeEditorPage() = default;
    // The mapping as the pilot has arranged it.
    virtual const ControlModeData& config() const = 0;
    // Writes the mapping to the controller.
    virtual void saveConfig() = 0;
};

// The master controller's stick-mode page.
class ZYRRCMasterStickModePage {
public:
    virtual ~ZYRRCMasterStickModePage() = default;
    // 1 Japanese, 2 USA, 3 Chinese, 4 custom.
    virtual void setControlMode(unsigned mode) = 0;
    virtual std::shared_ptr<ui::View> tutorialView() const = 0;
    virtual std::shared_ptr<ui::View> customButtonView() const = 0;
    // Run when the pilot opens the custom-mode editor.
    virtual void setSelectCustomRCControlModeButtonAction(std::function<void()> action) = 0;
};
