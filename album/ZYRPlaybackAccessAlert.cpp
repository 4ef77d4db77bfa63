#include "album/ZYRPlaybackAccessAlert.h"

#include <memory>

#include "photos/PhotoLibrary.h"
#include "ui/AlertView.h"
#include "ui/Strings.h"

bool ZYRPlaybackCheckLibraryAccess() {
    const auto status = photos::Library::shared()->authorizationStatus();
    if (status != photos::Restricted && status != photos::Denied) return true;
    auto alert = std::make_shared<ui::AlertView>(ui::localizedString("ablum_access_denie_title"),
                                                 ui::localizedString("ablum_access_denie_msg"),
                                                 std::weak_ptr<ui::AlertViewDelegate>(),
                                                 ui::localizedString("ablum_access_denie_ok"));
    alert->show();
    return false;
}
