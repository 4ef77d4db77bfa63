#pragma once
// The displayers' rule for reaching a messenger: at once on the main
// thread, else queued on the main queue, so calls arrive in the order made.

#include <functional>

void VEOnMainThread(std::function<void()> call);
