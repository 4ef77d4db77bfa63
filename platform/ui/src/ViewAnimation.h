#pragma once
// Animation blocks of views (shared by View and the controllers).
#include <functional>
#include <memory>

#include "ui/Animation.h"

namespace ui::viewanim {

struct Group {
    int pending = 0;
    bool allFinished = true;
    bool closed = false;  // the block has returned
    std::function<void(bool)> completion;
    void done(bool finished);
};

struct Context {
    double duration = 0.25;
    double delay = 0;
    unsigned options = 0;
    bool spring = false;
    double damping = 1, velocity = 0;
    std::shared_ptr<Group> group;
};

// Runs `animations` with implicit view animations described by `ctx`, then
// calls the group's completion when every animation made has ended.
void run(Context ctx, const std::function<void()>& animations, std::function<void(bool)> completion);
// Attaches an animation to the current block's completion group.
void join(const std::shared_ptr<Animation>& a);
bool active();

}  // namespace ui::viewanim
