/*
 * Puts the playback view classes into the shared class registry, each under a string equal to its
 * class name, after the general widget classes have been registered. The work happens on the first
 * call only.
 */
#include "album/ZYRPlaybackClasses.h"

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "album/ZYRPlayBackDeleteAlertView.h"
#include "album/ZYRPlaybackDownloadProcessView.h"
#include "album/ZYRPlaybackErrorView.h"
#include "album/ZYRPlaybackMultipleView.h"
#include "album/ZYRPlaybackPositionView.h"
#include "album/ZYRPlaybackSingleView.h"
#include "album/ZYRPlaybackVideoView.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterPlaybackClasses() {
    // Keeps its value between calls, so a repeated call returns before it touches the registry.
    static bool done = false;
    if (done) return;
    done = true;
    registerZYRWidgetClasses();
    auto& r = ui::ClassRegistry::shared();
    // The string is what a layout is matched by, so renaming the class means changing this string
    // and the layouts together.
    r.registerClass<ZYRPlaybackSingleView>("ZYRPlaybackSingleView");
    r.registerClass<ZYRPlaybackMultipleView>("ZYRPlaybackMultipleView");
    r.registerClass<ZYRPlaybackVideoView>("ZYRPlaybackVideoView");
    r.registerClass<ZYRPlayBackDeleteAlertView>("ZYRPlayBackDeleteAlertView");
    r.registerClass<ZYRPlaybackErrorView>("ZYRPlaybackErrorView");
    r.registerClass<ZYRPlaybackDownloadProcessView>("ZYRPlaybackDownloadProcessView");
    r.registerClass<ZYRPlaybackPositionView>("ZYRPlaybackPositionView");
}
