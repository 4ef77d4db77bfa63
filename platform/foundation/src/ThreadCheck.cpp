/*
 * Ends the process when the named function is called off the main thread, after reporting function
 * and thread on stderr.
 */
#include "fnd/ThreadCheck.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "fnd/RunLoop.h"

namespace fnd::detail {

void checkMainThread(const char* function) {
    if (RunLoop::isMainThread()) return;
    char name[64] = "?";
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::fprintf(stderr, "ZYR_ASSERT_MAIN_THREAD: %s called on thread \"%s\" (id %zu), not the main thread\n",
                 function, name, std::hash<std::thread::id>{}(std::this_thread::get_id()));
    // abort() need not flush stdio streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

}  // namespace fnd::detail
