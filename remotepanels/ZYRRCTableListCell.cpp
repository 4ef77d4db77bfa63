/*
 * Keeps a controller's name, signal, connected mark and type in plain fields and mirrors each into
 * its layout view when that view exists, so the getters answer without a layout too.
 */
#include "remotepanels/ZYRRCTableListCell.h"

#include "flightkit/ZYRSignalView.h"
#include "ui/Image.h"

void ZYRRCTableListCell::registerOutlets(ui::OutletRegistry& r) {
    ZYRTableViewCell::registerOutlets(r);
    r.outlet("controlIcon", controlIcon_);
    r.outlet("rcNameLabel", rcNameLabel_);
    r.outlet("signalView", signalView_);
}

void ZYRRCTableListCell::setRcName(const std::string& name) {
    rcName_ = name;
    if (auto label = rcNameLabel()) label->setText(" " + rcName_);
}

void ZYRRCTableListCell::setSignnal(std::uint8_t signal) {
    // The field starts at 0, so a first call with 0 also returns here.
    if (signal == signnal_) return;
    signnal_ = signal;
    if (auto bars = signalView()) bars->setSignalPercent(signal);
}

void ZYRRCTableListCell::setIsConnected(bool connected) {
    isConnected_ = connected;
    if (auto icon = controlIcon()) icon->setHidden(!connected);
}

void ZYRRCTableListCell::setType(unsigned type) {
    type_ = type;
    // A type other than 0 or 1 keeps the present icon image and hides the signal bars.
    const char* image = type == 0 ? "rc_setting_select" : type == 1 ? "rc_setting_control" : nullptr;
    if (auto icon = controlIcon(); icon && image) {
        icon->setImage(ui::Image::named(image));
        icon->setHighlightedImage(ui::Image::named(image));
    }
    if (auto bars = signalView()) bars->setHidden(type != 1);
}
