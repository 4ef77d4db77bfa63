/*
 * Picks a controller's layout name from the candidates for the current screen type, and works out
 * the interface size for the system version and orientation.
 */
#include "ZYRWidget/ZYRViewController.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "fnd/Console.h"
#include "ui/LayoutResource.h"

ZYRViewController::~ZYRViewController() = default;

std::string ZYRViewController::defaultNibName(const std::string& className, ui::ScreenType type, bool* found,
                                              fnd::Error* error) {
    auto candidates = ui::LayoutResource::viewCandidates(className, type);
    auto resolved = ui::LayoutResource::resolve(className, candidates, error);
    if (found) *found = resolved.has_value();
    // The argument of value_or is evaluated even when a name was resolved, so the candidate list
    // must never be empty.
    return resolved.value_or(candidates.back());
}

bool ZYRViewController::initWithDefaultNib(fnd::Error* error) {
    bool found = false;
    // A local error keeps the message available for the log when the caller passes no error
    // pointer.
    fnd::Error e;
    setNibName(defaultNibName(className(), UIDeviceZYRUIKit::currentScreen(), &found, &e));
    if (!found) {
        fnd::consoleLog("%@ initWithDefaultNib: %@", className(), e.message);
        if (error) *error = e;
    }
    return found;
}

ui::Size ZYRViewController::screenSize() const {
    return interfaceSize(ui::Screen::main().bounds().size, ui::Device::systemVersionNumber(),
                         ui::Device::statusBarOrientation());
}

ui::Size ZYRViewController::interfaceSize(ui::Size bounds, double systemVersion, int orientation) {
    bool oldSystem = systemVersion < 8;
    // For example, bounds of 375 by 667 on version 7.1 with orientation 3 give 667 by 375.
    if (oldSystem && (orientation == 3 || orientation == 4)) return {bounds.height, bounds.width};
    return bounds;
}
