#pragma once
// What a slider's control event means to the pages that write on release:
// the first touch began, or the finger let go (ended, cancelled or held
// still), or neither.

#include "ui/Event.h"

enum class ZYRSliderTouch { None, Began, Released };

inline ZYRSliderTouch zyrSliderTouchPhase(const ui::Event* event) {
    if (!event || event->allTouches().empty() || !event->allTouches().front()) return ZYRSliderTouch::None;
    switch (event->allTouches().front()->phase()) {
        case ui::TouchPhase::Began: return ZYRSliderTouch::Began;
        case ui::TouchPhase::Ended:
        case ui::TouchPhase::Cancelled:
        case ui::TouchPhase::Stationary: return ZYRSliderTouch::Released;
        case ui::TouchPhase::Moved: break;
    }
    return ZYRSliderTouch::None;
}
