#pragma once
// What the record screens ask of the container that shows them (the user
// centre). The container lives above the records layer, so the screens reach
// it through this interface: the page's `userCenterController()` is cast to it.

#include <memory>
#include <string>

#include "ui/Image.h"

namespace ui {
class View;
}
class ZYRFlightRecordReaderBinary;

class ZYRFlightRecordUserCenter {
public:
    virtual ~ZYRFlightRecordUserCenter() = default;
    // The reader the container made when its view loaded; none after leaving.
    virtual std::shared_ptr<ZYRFlightRecordReaderBinary> userCenterflightRecordReader() const = 0;
    // Shows the flight-record tab's badge when a listed record is new.
    virtual void updateNewFlightNotify() = 0;
    // Leaves the user centre (drops the reader).
    virtual void backHomeMethod() = 0;
    // Slides the bottom bar out (true) or back in, over 0.5 s.
    virtual void hideBottomTabBarView(bool hide) = 0;
    virtual std::shared_ptr<ui::View> bottomBarView() const = 0;
    // The view the replay screen's view is laid over.
    virtual std::shared_ptr<ui::View> userCenterView() = 0;
    // Asks the community service whether the account's token is still valid;
    // the account manager announces the verdict ("ZYRACCOUNTMANAGER_NOTIFY").
    virtual void checkAccountTokenValid() = 0;
    // The signed-in account's display name and picture (empty, none when signed out).
    virtual std::string accountDisplayName() const = 0;
    virtual ui::ImagePtr accountAvatar() const = 0;
};
