/*
 * Keeps a tree in which parents own their children through shared pointers and children point back
 * through a raw parent_, so adding, removing and destroying must change both sides together.
 * Subtree-wide settings go down through visit, while visibility and opacity are worked out on
 * demand by climbing the parent chain. Global transforms are cached and stay as they were after a
 * move until updateTransforms runs again.
 */
#include "scene/Node.h"

#include <algorithm>

#include "GlmBridge.h"
#include "scene/Actions.h"

namespace scene {

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
    // A child held elsewhere outlives this node, so its raw back pointer must not be left
    // dangling.
    for (auto& c : children_) c->parent_ = nullptr;
}

NodePtr Node::getNodeNamed(const std::string& name) {
    if (name_ == name) return shared_from_this();
    for (auto& c : children_)
        if (auto found = c->getNodeNamed(name)) return found;
    return nullptr;
}

bool Node::visibleInTree() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

float Node::opacityInTree() const {
    float o = 1;
    // Levels multiply: 128 under a parent of 128 gives about 0.25.
    for (const Node* n = this; n; n = n->parent_) o *= float(n->opacity_) / 255.0f;
    return o;
}

void Node::addChild(const NodePtr& child) {
    if (!child || child.get() == this) return;
    // Detaching first keeps a node under one parent; adding it again to the same parent moves it
    // to the end.
    child->removeFromParent();
    child->parent_ = this;
    children_.push_back(child);
}

void Node::removeChild(const NodePtr& child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    (*it)->parent_ = nullptr;
    children_.erase(it);
}

void Node::removeFromParent() {
    if (!parent_) return;
    // Keep this node alive while the parent lets go of it.
    auto self = shared_from_this();
    parent_->removeChild(self);
}

void Node::visit(const std::function<void(Node&)>& fn) {
    fn(*this);
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->visit(fn);
}

void Node::setDrawingOrder(int order) {
    visit([order](Node& n) { n.drawingOrder_ = order; });
}

void Node::setCastsShadows(bool on) {
    visit([on](Node& n) { n.castsShadows_ = on; });
}

void Node::setShouldCastShadowsWhenInvisible(bool on) {
    visit([on](Node& n) { n.shadowsWhenInvisible_.store(on); });
}

void Node::runAction(const ActionPtr& action) {
    if (!action) return;
    action->start(*this);
    actions_.push_back(action);
}

void Node::stopAllActions() {
    actions_.clear();
    // stepActions compares this count to notice a stop made from inside a step, even if new
    // actions were added since.
    ++actionsGeneration_;
}

void Node::stepActions(double seconds) {
    if (!actions_.empty()) {
        // A callback may stop or start this node's actions while it runs:
        // step a copy, and drop finished ones only from an untouched list.
        auto running = actions_;
        for (auto& a : running) {
            std::uint64_t generation = actionsGeneration_;
            double left = seconds;
            bool done = a->step(left);
            if (generation != actionsGeneration_) break;
            if (done) {
                auto it = std::find(actions_.begin(), actions_.end(), a);
                if (it != actions_.end()) actions_.erase(it);
            }
        }
    }
    // The copy keeps the children alive and the loop valid if a step changes the tree.
    auto kids = children_;
    for (auto& c : kids) c->stepActions(seconds);
}

Mat4 Node::localTransform() const {
    // A point is scaled, rotated, then moved: unrotated, with scale 2 and location 5, x = 1 lands
    // at 7.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), detail::toGlm(location_));
    m *= glm::mat4_cast(detail::quatFromEulerDegrees(rotation_));
    m = glm::scale(m, detail::toGlm(scale_));
    return detail::fromGlm(m);
}

void Node::updateTransforms(const Mat4* parent) {
    glm::mat4 local = detail::toGlm(localTransform());
    global_ = detail::fromGlm(parent ? detail::toGlm(*parent) * local : local);
    // Children multiply by global_, so it must be stored before the descent.
    for (auto& c : children_) c->updateTransforms(&global_);
}

}  // namespace scene
