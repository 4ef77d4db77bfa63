#pragma once
// The transition between two neighbouring sections: its open node lies on
// the section before the cut, its close node on the one after.

#include <cstdint>
#include <memory>
#include <string>

#include "VEKernel/Film/VETransitionNode.h"
#include "av/Time.h"

class VETransitionItem {
public:
    // Same style and UUIDs, the same two node objects.
    std::shared_ptr<VETransitionItem> copy() const { return std::make_shared<VETransitionItem>(*this); }

    std::int32_t style() const { return style_; }
    void setStyle(std::int32_t v) { style_ = v; }
    const std::shared_ptr<VETransitionNode>& openNode() const { return openNode_; }
    void setOpenNode(std::shared_ptr<VETransitionNode> v) { openNode_ = std::move(v); }
    const std::shared_ptr<VETransitionNode>& closeNode() const { return closeNode_; }
    void setCloseNode(std::shared_ptr<VETransitionNode> v) { closeNode_ = std::move(v); }
    const std::string& uuid() const { return uuid_; }
    void setUuid(std::string v) { uuid_ = std::move(v); }
    const std::string& uuidOfProject() const { return uuidOfProject_; }
    void setUuidOfProject(std::string v) { uuidOfProject_ = std::move(v); }

    // The last open-node duration of the section before the cut; the zero
    // range when the open node names no section.
    av::TimeRange openNodeTimeRange() const;
    // The first close-node duration of the section after the cut; the zero
    // range when the close node names no section.
    av::TimeRange closeNodeTimeRange() const;

private:
    std::int32_t style_ = 0;
    std::shared_ptr<VETransitionNode> openNode_;
    std::shared_ptr<VETransitionNode> closeNode_;
    std::string uuid_;
    std::string uuidOfProject_;
};
