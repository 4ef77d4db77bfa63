/*
 * Keeps a text field visible above the keyboard in two ways. One measures the overlap, then
 * enlarges the table's bottom inset and scrolls by the same amount; the other moves the table to
 * an offset the caller supplies and restores the old one afterwards. Both hold the table weakly,
 * since notifications and delayed blocks can outlive it.
 */
#include "flightkit/ZYRKeyboardAvoidance.h"

#include "dispatch/Dispatch.h"
#include "ui/Keyboard.h"

namespace ZYRKeyboardAvoidance {

void keyboardWillShow(const std::shared_ptr<ui::ScrollView>& table, const std::shared_ptr<ui::View>& field,
                      const fnd::Notification& note) {
    // The field's frame is in its superview's coordinates, so without a superview it cannot be
    // converted to the table's.
    auto holder = field ? field->superview() : nullptr;
    if (!table || !field || !holder) return;
    const ui::Rect keyboard = table->convertRectFrom(ui::Keyboard::frameFromUserInfo(note.userInfo), nullptr);
    const ui::Rect fieldFrame = table->convertRectFrom(field->frame(), holder.get());
    // Both edges are in table coordinates. A field ending at 500 with the keyboard starting at 420
    // gives 80 plus the margin; zero or less means the field is already clear.
    const double difference = fieldFrame.maxY() - (keyboard.minY() - kMargin);
    if (difference <= 0) return;
    ui::EdgeInsets inset = table->contentInset();
    // Extends the scroll range so the offset set below is within reach. It replaces the previous
    // bottom inset.
    inset.bottom = difference;
    table->setContentInset(inset);
    std::weak_ptr<ui::ScrollView> weak = table;
    dispatch::afterMain(kScrollDelay, [weak, difference] {
        auto t = weak.lock();
        if (!t) return;
        // Read when the delay ends, so scrolling done in the meantime is kept and the difference
        // is added to it.
        const ui::Point offset = t->contentOffset();
        t->setContentOffset({offset.x, offset.y + difference}, true);
    });
}

void keyboardWillHide(ui::ScrollView& table) {
    ui::EdgeInsets inset = table.contentInset();
    // Goes to 0, not to an earlier value, so a table with a bottom inset of its own loses it.
    inset.bottom = 0;
    table.setContentInset(inset);
}

std::pair<fnd::Observation, fnd::Observation> observe(std::weak_ptr<ui::ScrollView> table, FieldProvider field) {
    auto& centre = fnd::NotificationCenter::defaultCenter();
    // A turn later: the keyboard is announced before the field begins editing
    // and names itself.
    auto show = centre.addObserver(ui::kKeyboardWillShowNotification, [table, field](const fnd::Notification& n) {
        dispatch::asyncMain([table, field, n] {
            if (auto t = table.lock()) keyboardWillShow(t, field ? field() : nullptr, n);
        });
    });
    auto hide = centre.addObserver(ui::kKeyboardWillHideNotification, [table](const fnd::Notification&) {
        if (auto t = table.lock()) keyboardWillHide(*t);
    });
    return {std::move(show), std::move(hide)};
}

std::pair<fnd::Observation, fnd::Observation> observeLift(std::weak_ptr<ui::ScrollView> table, LiftProvider lift) {
    struct Place {
        bool lifted = false;
        ui::Point before{};
    };
    // Shared by both callbacks, which outlive this function and must see the same saved offset.
    auto place = std::make_shared<Place>();
    auto& centre = fnd::NotificationCenter::defaultCenter();
    auto show = centre.addObserver(ui::kKeyboardWillShowNotification, [table, lift, place](const fnd::Notification&) {
        auto t = table.lock();
        const auto offset = lift ? lift() : std::nullopt;
        if (!t || !offset) return;
        // The keyboard can be announced again without hiding. If the table was at 0 and lifted to
        // 120, saving again would make 120 the place to return to.
        if (!place->lifted) place->before = t->contentOffset();
        place->lifted = true;
        ui::View::animate(kLiftSeconds, [table, y = *offset] {
            if (auto s = table.lock()) s->setContentOffset({s->contentOffset().x, y});
        });
    });
    auto hide = centre.addObserver(ui::kKeyboardWillHideNotification, [table, place](const fnd::Notification&) {
        // Without a lift there is no saved offset, and restoring would make the table jump to the
        // default one.
        if (!place->lifted) return;
        place->lifted = false;
        ui::View::animate(kLiftSeconds, [table, before = place->before] {
            if (auto s = table.lock()) s->setContentOffset(before);
        });
    });
    return {std::move(show), std::move(hide)};
}

}  // namespace ZYRKeyboardAvoidance
