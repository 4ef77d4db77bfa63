/*
 * Narrows device connection notifications down to those of the flight controller and builds the
 * pages' shared footer label. The observer passes each notification through the decoding function
 * and calls its block only when that yields a value.
 */
#include "aircraft/flightcontroller/ZYRMCSettingPages.h"

#include <any>
#include <string>

#include "ZYRWidget/ZYRUIKit.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/Strings.h"

namespace ZYRMCPages {

std::optional<bool> flightControllerConnected(const fnd::Notification& note) {
    const auto* name = std::any_cast<std::string>(&note.object);
    // The pointer form of any_cast gives null instead of throwing when the object holds another
    // type, so such a notification is ignored like one from another device.
    if (!name || *name != "MC") return std::nullopt;
    return note.userInfo["isConnected"].toBool();
}

fnd::Observation observeFlightControllerConnection(std::function<void(bool connected)> block) {
    return fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRDeviceConnectionNotification,
        [block = std::move(block)](const fnd::Notification& note) {
            if (auto connected = flightControllerConnected(note)) block(*connected);
        },
        fnd::Delivery::MainQueue);
}

bool isPad() { return UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad; }

std::shared_ptr<ui::Label> footerLabel(const ui::Rect& frame, const std::string& key) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setNumberOfLines(0);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::gray(0.76, 1));
    label->setFont(ui::Font::systemFont(kFooterFontSize));
    label->setText(ui::localizedString(key));
    return label;
}

}  // namespace ZYRMCPages
