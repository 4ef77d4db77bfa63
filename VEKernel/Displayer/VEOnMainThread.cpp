/*
 * Runs a call in place on the main thread, otherwise queues it there.
 */
#include "VEKernel/Displayer/VEOnMainThread.h"

#include "dispatch/Dispatch.h"
#include "fnd/RunLoop.h"

void VEOnMainThread(std::function<void()> call) {
    if (fnd::RunLoop::isMainThread()) call();
    else dispatch::asyncMain(std::move(call));
}
