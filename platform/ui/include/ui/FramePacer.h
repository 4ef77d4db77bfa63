#pragma once
// The host's turn: the main run loop's due work and timers, then the window's
// frame when something in it is damaged or animates, paced to the display.

#include <cstdint>

#include "fnd/Clock.h"

namespace ui {

class Window;

class FramePacer {
public:
    static constexpr fnd::Micros kDisplayInterval = 16667;  // 60 Hz
    // The longest a turn of the main run loop holds the host's events back.
    static constexpr fnd::Micros kTurnBudget = 50000;
    // The longest the host sleeps between turns (work posted by other threads).
    static constexpr fnd::Micros kIdleWake = 10000;

    // Takes the window's needs-frame callback until destroyed.
    FramePacer(Window& window, double scale);
    ~FramePacer();
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    // One turn: what the main run loop has due (each timer at most once,
    // within kTurnBudget), then a render when something is damaged and the
    // frame interval has passed since the last one. Returns the clock time
    // of the next turn.
    fnd::Micros turn();
    bool renderedLastTurn() const { return rendered_; }
    std::uint64_t renders() const { return renders_; }

private:
    // When the next render may run: a display interval after the last one;
    // while a live picture plays at a lower rate, damage other than a new
    // picture waits for the next picture (half an interval late at most)
    // instead of costing a render of its own.
    fnd::Micros frameDue(fnd::Micros now) const;

    Window& window_;
    double scale_;
    bool dirty_ = true;
    bool rendered_ = false;
    bool drawnOnce_ = false;
    fnd::Micros lastFrame_ = 0;
    std::uint64_t picturesAtFrame_ = 0;  // live pictures shown by the last render
    std::uint64_t renders_ = 0;
};

}  // namespace ui
