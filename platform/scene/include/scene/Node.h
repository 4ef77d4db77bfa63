#pragma once
// The scene graph's node: a named transform with children. Rotation is Euler
// degrees (x, y, z) applied about x first, then y, then z (fixed axes), so
// that a pose read from a model file and written back stays the same.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scene/Matrix.h"

namespace scene {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
};

class Action;
class Animation;
class Node;
class Scene;
using NodePtr = std::shared_ptr<Node>;
using ActionPtr = std::shared_ptr<Action>;

class Node : public std::enable_shared_from_this<Node> {
public:
    explicit Node(std::string name = {});
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static NodePtr nodeNamed(std::string name) { return std::make_shared<Node>(std::move(name)); }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // This node or the first descendant of that name (depth first), or null.
    NodePtr getNodeNamed(const std::string& name);

    Vec3 location() const { return location_; }
    void setLocation(Vec3 v) { location_ = v; }
    Vec3 rotation() const { return rotation_; }
    void setRotation(Vec3 degrees) { rotation_ = degrees; }
    Vec3 scale() const { return scale_; }
    void setScale(Vec3 s) { scale_ = s; }
    void setUniformScale(float s) { scale_ = {s, s, s}; }

    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    // Visible with every ancestor.
    bool visibleInTree() const;
    // 0-255; what is drawn multiplies the opacities of the node's ancestors.
    std::uint8_t opacity() const { return opacity_; }
    void setOpacity(std::uint8_t o) { opacity_ = o; }
    float opacityInTree() const;
    // Nodes are drawn in ascending drawing order, then in tree order; set on
    // a node, the order applies to its descendants too (a model's meshes).
    int drawingOrder() const { return drawingOrder_; }
    void setDrawingOrder(int order);

    void addChild(const NodePtr& child);
    void removeChild(const NodePtr& child);
    void removeFromParent();
    const std::vector<NodePtr>& children() const { return children_; }
    Node* parent() const { return parent_; }

    // Shadow casting: set on a node, it applies to the node and every
    // descendant (the meshes of a model). The flag may be set from the
    // scene's background loader, so it is atomic.
    void setCastsShadows(bool on);
    bool castsShadows() const { return castsShadows_; }
    void setShouldCastShadowsWhenInvisible(bool on);
    bool shouldCastShadowsWhenInvisible() const { return shadowsWhenInvisible_.load(); }
    // Kept for the scenes that set it: the planar shadow follows its caster
    // in the same frame, so the lag has nothing to delay and does nothing.
    float shadowLagFactor() const { return shadowLagFactor_; }
    void setShadowLagFactor(float f) { shadowLagFactor_ = f; }

    // Actions run on the scene's clock while the node is in a running scene.
    void runAction(const ActionPtr& action);
    void stopAllActions();
    std::size_t runningActionCount() const { return actions_.size(); }
    // One step of the node's actions (then of its children's).
    void stepActions(double seconds);

    // The local transform from location, rotation and scale, and the
    // transform to the world computed by updateTransforms().
    Mat4 localTransform() const;
    const Mat4& globalTransform() const { return global_; }
    Vec3 globalLocation() const { return {global_.m[12], global_.m[13], global_.m[14]}; }
    void updateTransforms(const Mat4* parent);

    // Whether the node has something of its own to draw.
    virtual bool hasContent() const { return false; }
    // The frame animation that track actions drive (model nodes have one).
    virtual Animation* animation() { return nullptr; }

protected:
    // Depth-first visit of this node and its descendants.
    void visit(const std::function<void(Node&)>& fn);

private:
    std::string name_;
    Vec3 location_{};
    Vec3 rotation_{};
    Vec3 scale_{1, 1, 1};
    bool visible_ = true;
    std::uint8_t opacity_ = 255;
    int drawingOrder_ = 0;
    std::vector<NodePtr> children_;
    Node* parent_ = nullptr;
    bool castsShadows_ = false;
    std::atomic<bool> shadowsWhenInvisible_{false};
    float shadowLagFactor_ = 0;
    std::vector<ActionPtr> actions_;
    std::uint64_t actionsGeneration_ = 0;
    Mat4 global_{};
};

}  // namespace scene
