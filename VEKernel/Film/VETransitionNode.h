#pragma once
// One end of a transition item: the section it lies on and how much of it
// it covers.

#include <memory>

#include "av/Time.h"

class VEVideoSegment;

class VETransitionNode {
public:
    // Held weakly: a section holds its transition item, which holds this
    // node, so a strong link back would keep every section alive for good.
    // The managers own the sections; a node whose section left the track
    // names none.
    std::shared_ptr<VEVideoSegment> videoSegment() const { return videoSegment_.lock(); }
    void setVideoSegment(const std::shared_ptr<VEVideoSegment>& v) { videoSegment_ = v; }
    const av::Time& duration() const { return duration_; }
    void setDuration(const av::Time& v) { duration_ = v; }

private:
    std::weak_ptr<VEVideoSegment> videoSegment_;
    av::Time duration_;
};
