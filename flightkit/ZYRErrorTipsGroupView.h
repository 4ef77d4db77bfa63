#pragma once
// The tips overlay: cards slide in at the top and push the older ones down,
// at most `maxTipsNum` on screen, the oldest fading once it has shown for
// `hiddenInterval` (a 1 s timer, one card a tick). One shared overlay moves
// between the flight screen's views; a screen may make one of its own.
// Clear, passes touches through. Main thread only (the pushes, the timer's
// removal and the placing); the main queue orders them, so no lock.

#include <memory>
#include <optional>
#include <string>

#include "ZYRMidware/ZYRCirularQueue.h"
#include "ZYRWidget/ZYRView.h"
#include "flightkit/ZYRErrorTipsView.h"

namespace fnd {
class Timer;
}

class ZYRErrorTipsGroupView : public ZYRView {
public:
    explicit ZYRErrorTipsGroupView(const ui::Rect& frame);
    ~ZYRErrorTipsGroupView() override;
    std::string className() const override { return "ZYRErrorTipsGroupView"; }

    // The shared overlay (null before the first placeInView).
    static std::shared_ptr<ZYRErrorTipsGroupView> shared();
    // Creates the shared overlay in `view` (its size), or moves it there.
    static void placeInView(const std::shared_ptr<ui::View>& view);
    // Into the shared overlay (dropped when there is none): from the left on
    // the pad, from the right on phones.
    static void pushErrorTips(const std::string& title, const std::optional<std::string>& content);
    static void pushNotifyTips(const std::string& title, const std::optional<std::string>& content);
    // The push itself, on any overlay.
    void pushTipsWithType(unsigned type, const std::string& title, const std::optional<std::string>& content,
                          unsigned direction);
    // The timer's step: the oldest card leaves once it is old enough.
    void hiddenLastTips();

    unsigned maxTipsNum() const { return maxTipsNum_; }
    void setMaxTipsNum(unsigned n) { maxTipsNum_ = n; }
    float intervalHeight() const { return intervalHeight_; }
    void setIntervalHeight(float h) { intervalHeight_ = h; }
    double hiddenInterval() const { return hiddenInterval_; }
    void setHiddenInterval(double s) { hiddenInterval_ = s; }
    // The cards on screen, oldest first.
    unsigned tipsCount() const { return tipsQueue_.count(); }
    std::shared_ptr<ZYRErrorTipsView> tipsAtIndex(unsigned i) const { return tipsQueue_.objectAtIndex(i); }

    // The entry side of the class pushes for the screen type.
    static unsigned defaultDirection();

private:
    static void pushShared(unsigned type, const std::string& title, const std::optional<std::string>& content);

    ZYRCirularQueue<ZYRErrorTipsView> tipsQueue_{10};
    unsigned maxTipsNum_ = 6;
    float intervalHeight_ = 5.0f;
    double hiddenInterval_ = 3.0;
    std::shared_ptr<fnd::Timer> hiddenTimer_;
};
