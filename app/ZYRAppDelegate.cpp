#include "app/ZYRAppDelegate.h"

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/NotificationCenter.h"

ZYRAppDelegate& ZYRAppDelegate::sharedInstance() {
    static ZYRAppDelegate delegate;
    return delegate;
}

bool ZYRAppDelegate::didFinishLaunching(const ZYRLaunchOptions& options) {
    if (launched_) return true;
    options_ = options;
    launched_ = true;
    fnd::consoleLog("ZYR Pilot %@ starting in %@", fnd::bundle::infoValue("CFBundleShortVersionString"),
                    fnd::container::home());
    return true;
}

void ZYRAppDelegate::didEnterBackground() {
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidEnterBackgroundNotification);
}

void ZYRAppDelegate::willEnterForeground() {
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationWillEnterForegroundNotification);
}

void ZYRAppDelegate::willTerminate() {
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationWillTerminateNotification);
}
