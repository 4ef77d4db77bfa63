#pragma once
// ZYR_ASSERT_MAIN_THREAD(): at the entry of an API that belongs to the main
// thread. With ZYR_THREAD_CHECKS (debug and sanitizer builds) a call from
// another thread prints the function and the thread, then aborts; otherwise
// it compiles to nothing.

namespace fnd::detail {
// Aborts with `function` and the calling thread when that is not the main thread.
void checkMainThread(const char* function);
}  // namespace fnd::detail

#if defined(ZYR_THREAD_CHECKS)
#define ZYR_ASSERT_MAIN_THREAD() ::fnd::detail::checkMainThread(__PRETTY_FUNCTION__)
#else
#define ZYR_ASSERT_MAIN_THREAD() static_cast<void>(0)
#endif
