/*
 * Shows log text in a read-only text view placed inside whatever view the caller hands over. The
 * constructor subscribes to the log notification; the text of each one is copied as it arrives and
 * drawn later on the main queue through setText.
 */
#include "ZYRWidget/ZYRTestTool.h"

#include "dispatch/Dispatch.h"
#include "fnd/Singleton.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "ZYRWidget/ZYRUIKit.h"

std::shared_ptr<ZYRTestTool> ZYRTestTool::sharedInstance() { return fnd::singleton<ZYRTestTool>(); }

ZYRTestTool::ZYRTestTool() {
    logText_ = std::make_shared<ui::TextView>();
    logText_->setEditable(false);
    logText_->setBackgroundColor(ui::Color::clear());
    logText_->setTextColor(ui::Color::red());
    token_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRLogNotification, [this](const fnd::Notification& n) { logViewTest(n); });
}

// Ends the observation first, because its block holds a raw this.
ZYRTestTool::~ZYRTestTool() { token_.reset(); }

void ZYRTestTool::setLogView(const std::shared_ptr<ui::View>& view) {
    logView_ = view;
    if (!view) return;
    if (!checkIsExsitView(*view, logText_.get())) {
        view->addSubview(logText_);
        ui::Rect f = view->frame();
        logText_->setFrame({0, 0, f.width(), f.height()});
    }
    view->setNeedsDisplay();
}

void ZYRTestTool::logViewTest(const fnd::Notification& note) {
    std::string text;
    if (auto* s = note.objectAs<std::string>()) text = *s;
    // The weak pointer lets the queued block do nothing if the text view is gone by then.
    std::weak_ptr<ui::TextView> weak = logText_;
    dispatch::asyncMain([weak, text] {
        if (auto tv = weak.lock()) setText(*tv, text, true);
    });
}
