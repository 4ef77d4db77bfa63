#pragma once
// Keeps the field being edited in a settings table clear of the keyboard:
// when the keyboard is about to show and the field's bottom edge comes
// within kMargin of its top, the table takes the overlap as its bottom
// inset and, kScrollDelay later, scrolls down by it from where it was; when
// the keyboard hides, the inset goes. A table whose fields sit where the
// overlap cannot be told (the remote controller's linking rows) is lifted
// by a fixed offset instead and put back when the keyboard hides. The table
// observes for as long as the returned tokens live. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "fnd/NotificationCenter.h"
#include "fnd/Observation.h"
#include "ui/ScrollView.h"

namespace ZYRKeyboardAvoidance {

// A field's bottom edge may come this close to the keyboard's top (points).
inline constexpr double kMargin = 45;
// The scroll follows the content inset after this delay (seconds).
inline constexpr double kScrollDelay = 0.1;

// The lift's animation (seconds).
inline constexpr double kLiftSeconds = 0.3;

using FieldProvider = std::function<std::shared_ptr<ui::View>()>;
// The table's lift for the screen it is on; none: it stays.
using LiftProvider = std::function<std::optional<double>()>;

void keyboardWillShow(const std::shared_ptr<ui::ScrollView>& table, const std::shared_ptr<ui::View>& field,
                      const fnd::Notification& note);
void keyboardWillHide(ui::ScrollView& table);

// Observes both notifications for `table` (held weakly); `field` names the
// field being edited, if any.
[[nodiscard]] std::pair<fnd::Observation, fnd::Observation> observe(std::weak_ptr<ui::ScrollView> table,
                                                                    FieldProvider field);
// Observes both notifications for `table` (held weakly): while the keyboard
// shows the table's offset is `lift`'s; a second field taking the keyboard
// keeps the place the first one saved.
[[nodiscard]] std::pair<fnd::Observation, fnd::Observation> observeLift(std::weak_ptr<ui::ScrollView> table,
                                                                        LiftProvider lift);

}  // namespace ZYRKeyboardAvoidance
