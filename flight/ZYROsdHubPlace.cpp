/*
 * Looks the hub's view up on each call and derives the container and the panel's centre from it,
 * so a moved hub is followed from the next call.
 */
#include "flight/ZYROsdHubPlace.h"

#include "ZYRWidget/ZYRUIKit.h"

namespace osd_place {
constexpr double kPadPanelRaise = 20;
}  // namespace osd_place

std::shared_ptr<ui::View> ZYROsdHubPlace::container() const {
    auto view = hubView_ ? hubView_() : nullptr;
    return view ? view->superview() : nullptr;
}

void ZYROsdHubPlace::placePanel(ui::View& panel) const {
    auto view = hubView_ ? hubView_() : nullptr;
    if (!view) return;
    auto c = view->center();
    // Screen y grows downwards: a centre at 300 becomes 280.
    if (UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad) c.y -= osd_place::kPadPanelRaise;
    panel.setCenter(c);
}

void ZYROsdHubPlace::addPanel(ui::View& panel) const {
    placePanel(panel);
    if (auto super = container()) super->addSubview(panel.self());
}
