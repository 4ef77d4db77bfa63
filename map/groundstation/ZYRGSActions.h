#pragma once
// A ground-station button's touch-up calls a member of the object that owns
// the wiring, held weakly: a press after it is gone does nothing.

#include <memory>

#include "ui/Button.h"

template <class T>
void ZYRGSConnect(const std::shared_ptr<ui::Button>& button, const std::shared_ptr<T>& owner,
                  void (T::*method)(ui::Control*)) {
    if (!button || !owner) return;
    const std::weak_ptr<T> weak = owner;
    button->addTarget(
        owner.get(), "gs", [weak, method](ui::Control& c, const ui::Event*) {
            if (auto me = weak.lock()) ((*me).*method)(&c);
        },
        ui::ControlEventTouchUpInside);
}
