#pragma once
// The on-screen debug console: a read-only text view that always shows the
// log centre's current text inside a placeholder view of the root screen.

#include <memory>

#include "fnd/NotificationCenter.h"
#include "ui/TextView.h"

class ZYRTestTool {
public:
    static std::shared_ptr<ZYRTestTool> sharedInstance();
    ZYRTestTool();
    ~ZYRTestTool();

    const std::shared_ptr<ui::TextView>& logText() const { return logText_; }
    std::shared_ptr<ui::View> logView() const { return logView_.lock(); }
    // Moves the console into the view (once per view) and redraws it.
    void setLogView(const std::shared_ptr<ui::View>& view);
    // The log notification (any thread): the text is shown on the main queue.
    void logViewTest(const fnd::Notification& note);

private:
    std::shared_ptr<ui::TextView> logText_;
    std::weak_ptr<ui::View> logView_;
    fnd::Observation token_;
};
