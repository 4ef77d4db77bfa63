#pragma once
// Timed actions run by nodes on the scene's clock: the scene steps them once a
// frame with the time since the last frame (fnd::Clock), so tests drive them
// on the manual clock.

#include <functional>
#include <memory>
#include <vector>

#include "scene/Matrix.h"
#include "scene/Node.h"

namespace scene {

class Action {
public:
    virtual ~Action() = default;
    // Called when the node starts the action (and again each time a repeat
    // starts it over).
    virtual void start(Node& target) { target_ = &target; elapsed_ = 0; }
    // Advances by `seconds`; returns true when the action has finished, and
    // leaves in `seconds` the part of the step it did not use.
    virtual bool step(double& seconds) = 0;
    virtual double duration() const { return 0; }

protected:
    Node* target_ = nullptr;
    double elapsed_ = 0;
};

// An action of a fixed duration that reports its progress 0..1.
class IntervalAction : public Action {
public:
    explicit IntervalAction(double duration) : duration_(duration < 0 ? 0 : duration) {}
    bool step(double& seconds) override;
    double duration() const override { return duration_; }

protected:
    virtual void update(double fraction) = 0;
    double duration_;
};

// Plays an animation track of the target's model from its first frame to its
// last over the duration.
class AnimateTrack final : public IntervalAction {
public:
    static ActionPtr make(unsigned track, double duration) { return std::make_shared<AnimateTrack>(track, duration); }
    AnimateTrack(unsigned track, double duration) : IntervalAction(duration), track_(track) {}

private:
    void update(double fraction) override;
    unsigned track_;
};

// Moves the blending weight from one track to another over the duration.
class CrossFadeTracks final : public IntervalAction {
public:
    static ActionPtr make(unsigned from, unsigned to, double duration) {
        return std::make_shared<CrossFadeTracks>(from, to, duration);
    }
    CrossFadeTracks(unsigned from, unsigned to, double duration) : IntervalAction(duration), from_(from), to_(to) {}
    void start(Node& target) override;

private:
    void update(double fraction) override;
    unsigned from_, to_;
    float fromWeight_ = 1;
};

class MoveTo final : public IntervalAction {
public:
    static ActionPtr make(double duration, Vec3 location) { return std::make_shared<MoveTo>(duration, location); }
    MoveTo(double duration, Vec3 location) : IntervalAction(duration), end_(location) {}
    void start(Node& target) override;

private:
    void update(double fraction) override;
    Vec3 begin_{}, end_;
};

class CallFunc final : public Action {
public:
    static ActionPtr make(std::function<void()> fn) { return std::make_shared<CallFunc>(std::move(fn)); }
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
    bool step(double& seconds) override;

private:
    std::function<void()> fn_;
};

class Sequence final : public Action {
public:
    static ActionPtr make(std::vector<ActionPtr> actions) { return std::make_shared<Sequence>(std::move(actions)); }
    explicit Sequence(std::vector<ActionPtr> actions) : actions_(std::move(actions)) {}
    void start(Node& target) override;
    bool step(double& seconds) override;
    double duration() const override;

private:
    std::vector<ActionPtr> actions_;
    std::size_t index_ = 0;
};

class RepeatForever final : public Action {
public:
    static ActionPtr make(ActionPtr action) { return std::make_shared<RepeatForever>(std::move(action)); }
    explicit RepeatForever(ActionPtr action) : action_(std::move(action)) {}
    void start(Node& target) override;
    bool step(double& seconds) override;

private:
    ActionPtr action_;
};

}  // namespace scene
