/*
 * Turns a JSON storyboard into view controllers and runs the segues between them. Loading checks
 * the whole board first and yields either a complete Storyboard or null with an error.
 * instantiateViewController makes a scene's controller by class name and leaves it holding the
 * board and the scene; loadSceneView builds its views from them, ties controls to segues and runs
 * the embeds. performSegue handles the other kinds on demand in the same order: make the
 * destination, set up the segue, let the source prepare, perform.
 */
#include "ui/Storyboard.h"

#include <fstream>
#include <set>
#include <sstream>

#include "fnd/Console.h"
#include "fnd/PropertyList.h"
#include "ui/ClassRegistry.h"
#include "ui/LayoutResource.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/View.h"
#include "ui/ViewController.h"

namespace ui {

namespace {

constexpr const char* kStoryboardDomain = "ui.Storyboard";

fnd::Error storyboardError(std::int64_t code, std::string message) {
    return fnd::Error{kStoryboardDomain, code, std::move(message)};
}

// Lets a loader log, report and return null in one statement; the caller may pass no error slot.
std::shared_ptr<Storyboard> failed(fnd::Error* error, fnd::Error e) {
    // Logged before the error is moved out on the next line, which would leave the message
    // unusable.
    fnd::consoleLog("Storyboard: %@", e.message);
    if (error) *error = std::move(e);
    return nullptr;
}

bool knownKind(const std::string& k) { return k == "embed" || k == "present" || k == "show" || k == "custom"; }

// The first view of the tree with that accessibility identifier.
std::shared_ptr<View> findByIdentifier(const std::shared_ptr<View>& root, const std::string& identifier) {
    if (!root) return nullptr;
    if (root->accessibilityIdentifier() == identifier) return root;
    // findAll walks level by level, so a match nearer the root wins over a deeper one.
    for (auto& v : root->findAll([&](const View& x) { return x.accessibilityIdentifier() == identifier; }))
        return v;
    return nullptr;
}

}  // namespace

// The pointer refers into this scene's own list and is good only while the scene lives and the
// list is unchanged.
const StoryboardScene::Segue* StoryboardScene::segue(const std::string& id) const {
    for (const auto& s : segues)
        if (s.identifier == id) return &s;
    return nullptr;
}

// ---------------------------------------------------------------- segues

void StoryboardSegue::setUp(std::string identifier, std::string kind, std::shared_ptr<ViewController> source,
                            std::shared_ptr<ViewController> destination, std::shared_ptr<View> container) {
    identifier_ = std::move(identifier);
    kind_ = std::move(kind);
    source_ = std::move(source);
    destination_ = std::move(destination);
    container_ = std::move(container);
}

// Relies on setUp having run: with either end missing it does nothing.
void StoryboardSegue::perform() {
    if (!source_ || !destination_) return;
    if (kind_ == "embed") {
        // Without a named container the child fills the source's whole view.
        auto container = container_ ? container_ : source_->view();
        // The parent link is made before the child's view joins the tree, and didMoveToParent
        // follows once the view is in place. Keep this order, since entering a window can already
        // trigger the child's appearance calls.
        source_->addChild(destination_);
        auto& v = destination_->view();
        // The child becomes a subview of the container, so it takes the container's bounds, not
        // its frame. The mask then makes it follow later size changes.
        v->setFrame(container->bounds());
        v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        container->addSubview(v);
        destination_->didMoveToParent(source_.get());
    } else if (kind_ == "show" && source_->navigationController()) {
        // "show" pushes when there is a navigation controller; without one it falls to the next
        // branch and presents.
        source_->navigationController()->pushViewController(destination_, true);
    } else if (kind_ == "present" || kind_ == "show") {
        source_->present(destination_, true);
    }
    // "custom": the segue class's own perform.
}

// ---------------------------------------------------------------- loading

std::shared_ptr<Storyboard> Storyboard::load(const std::string& name, fnd::Error* error) {
    std::string path = LayoutResource::pathForName(name);
    if (path.empty())
        return failed(error, storyboardError(kErrorMissing, "no storyboard named " + name + " among the layout resources"));
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return loadFromString(s.str(), name, error);
}

std::shared_ptr<Storyboard> Storyboard::loadFromString(const std::string& json, const std::string& name,
                                                       fnd::Error* error) {
    auto v = fnd::json::parse(json);
    if (!v) return failed(error, storyboardError(kErrorUnreadable, "storyboard " + name + ": not valid JSON"));
    return loadFromValue(*v, name, error);
}

// The board is built in a local pointer and handed out only after every check has passed, so a
// caller can't receive a half-read one.
std::shared_ptr<Storyboard> Storyboard::loadFromValue(const fnd::Value& root, const std::string& name,
                                                      fnd::Error* error) {
    auto invalid = [&](const std::string& what) {
        return failed(error, storyboardError(kErrorInvalid, "storyboard " + name + ": " + what));
    };
    const fnd::Value& board = root["storyboard"];
    if (!board.isDictionary()) return invalid("no \"storyboard\" object");
    const fnd::Value& scenes = board["scenes"];
    if (!scenes.isArray() || scenes.array().empty()) return invalid("\"scenes\" is not a non-empty array");
    auto sb = std::make_shared<Storyboard>();
    sb->name_ = name;
    std::set<std::string> ids;
    for (std::size_t i = 0; i < scenes.array().size(); ++i) {
        const fnd::Value& s = scenes[i];
        std::string where = "scene " + std::to_string(i);
        if (!s.isDictionary()) return invalid(where + " is not an object");
        auto scene = std::make_shared<StoryboardScene>();
        scene->controllerClass = s["controller"].toString();
        scene->identifier = s["identifier"].toString();
        scene->title = s["title"].toString();
        scene->layout = s["layout"].toString();
        scene->objects = s["objects"];
        if (scene->controllerClass.empty()) return invalid(where + " names no \"controller\" class");
        // Scenes may go without an identifier, and several may do so; a given one must be unique,
        // because segues and the initial scene find their target by it.
        if (!scene->identifier.empty() && !ids.insert(scene->identifier).second)
            return invalid("the scene identifier " + scene->identifier + " stands twice");
        if (!scene->objects.isNull() && !scene->objects.isArray()) return invalid(where + ": \"objects\" is not an array");
        const fnd::Value& segues = s["segues"];
        // A missing list is accepted and means no segues; any other value that is not an array is
        // an error.
        if (!segues.isNull() && !segues.isArray()) return invalid(where + ": \"segues\" is not an array");
        for (const auto& g : segues.array()) {
            StoryboardScene::Segue seg;
            seg.identifier = g["identifier"].toString();
            seg.destination = g["destination"].toString();
            seg.kind = g["kind"].toString();
            seg.segueClass = g["segueClass"].toString();
            seg.container = g["container"].toString();
            if (!knownKind(seg.kind)) return invalid(where + ": segue kind \"" + seg.kind + "\" is not embed, present, show or custom");
            if (seg.kind == "custom" && seg.segueClass.empty())
                return invalid(where + ": the custom segue " + seg.identifier + " names no \"segueClass\"");
            // An embed runs by itself when the scene's views load, so it needs no identifier. The
            // other kinds are looked up by theirs.
            if (seg.kind != "embed" && seg.identifier.empty()) return invalid(where + ": a " + seg.kind + " segue without identifier");
            if (seg.destination.empty()) return invalid(where + ": segue " + seg.identifier + " has no destination");
            scene->segues.push_back(std::move(seg));
        }
        sb->scenes_.push_back(std::move(scene));
    }
    // Checked in a second pass because a segue may lead forward: scene 0 may name scene 3, whose
    // identifier is not yet known while scene 0 is read.
    for (const auto& sc : sb->scenes_)
        for (const auto& seg : sc->segues)
            if (!ids.count(seg.destination))
                return invalid("segue " + seg.identifier + " leads to the unknown scene " + seg.destination);
    sb->initial_ = board["initial"].toString();
    // A board without an initial scene is valid; instantiateInitialViewController then logs and
    // returns null.
    if (!sb->initial_.empty() && !ids.count(sb->initial_)) return invalid("the initial scene " + sb->initial_ + " does not exist");
    return sb;
}

const StoryboardScene* Storyboard::scene(const std::string& identifier) const {
    for (const auto& s : scenes_)
        if (s->identifier == identifier) return s.get();
    return nullptr;
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() {
    if (initial_.empty()) {
        fnd::consoleLog("Storyboard %@: no initial scene", name_);
        return nullptr;
    }
    return instantiateViewController(initial_);
}

// Makes a new controller on every call. Its views are not built here; loadSceneView does that from
// the board and scene stored below.
std::shared_ptr<ViewController> Storyboard::instantiateViewController(const std::string& identifier) {
    std::shared_ptr<const StoryboardScene> found;
    for (const auto& s : scenes_)
        if (s->identifier == identifier) found = s;
    if (!found) {
        fnd::consoleLog("Storyboard %@: no scene with the identifier %@", name_, identifier);
        return nullptr;
    }
    auto vc = ClassRegistry::shared().createController(found->controllerClass);
    if (!vc) {
        fnd::consoleLog("Storyboard %@: the controller class %@ of scene %@ is not registered", name_,
                        found->controllerClass, identifier);
        return nullptr;
    }
    // shared_from_this needs a board owned by a shared_ptr, as loadFromValue creates it. The
    // controller holds both board and scene strongly, so its segues keep working after the caller
    // lets go of the board.
    vc->storyboard_ = shared_from_this();
    vc->scene_ = found;
    // An empty title is skipped so that it does not overwrite one the controller set for itself.
    if (!found->title.empty()) vc->setTitle(found->title);
    return vc;
}

// Expects a controller made by instantiateViewController, since scene and board are used
// unchecked. Returns false when no content view came out, and then the controller's view is left
// unset.
bool Storyboard::loadSceneView(ViewController& vc) {
    auto scene = vc.scene_;
    auto board = vc.storyboard_;
    OutletRegistry outlets(&vc, vc.className());
    // The segue handlers hold the controller weakly: they do not keep it alive, and they do
    // nothing once it is gone.
    std::weak_ptr<ViewController> weak = vc.self();
    for (const auto& seg : scene->segues) {
        if (seg.kind == "embed") continue;
        std::string id = seg.identifier;
        // A control in the layout can fire a segue directly by action name: the segue "details" is
        // offered as "segue:details".
        outlets.action("segue:" + id, [weak, id](Control&, const Event*) {
            if (auto c = weak.lock()) c->performSegue(id);
        });
    }
    // Has to come before loading, because the loader gets this registry to connect the views it
    // makes.
    vc.registerOutlets(outlets);
    std::string label = board->name_ + "/" + (scene->identifier.empty() ? scene->controllerClass : scene->identifier);
    LayoutLoadResult r;
    // A named layout wins over inline objects when a scene has both.
    if (!scene->layout.empty()) {
        r = LayoutResource::loadChosen(scene->layout, &outlets);
    } else if (scene->objects.isArray()) {
        // Inline objects are wrapped in a dictionary with a format number so that the layout
        // loader can read them like a layout of its own.
        fnd::Dictionary d;
        d.set("format", fnd::Value(1));
        d.set("objects", scene->objects);
        r = LayoutResource::loadFromValue(fnd::Value(std::move(d)), label, &outlets);
    }
    auto content = r ? r.contentView() : nullptr;
    // A scene with neither layout nor objects also ends here, without a log line because there is
    // no error to show.
    if (!content) {
        if (r.error) fnd::consoleLog("Storyboard %@: views not loaded: %@", label, r.error->message);
        return false;
    }
    content->setFrame(Screen::main().bounds());
    vc.setView(content);
    // Embed relations: each child is made, prepared and in place before the
    // scene's viewDidLoad.
    for (const auto& seg : scene->segues) {
        if (seg.kind != "embed") continue;
        auto dest = board->instantiateViewController(seg.destination);
        // A failed embed is skipped and the rest of the scene still loads;
        // instantiateViewController has logged the reason.
        if (!dest) continue;
        std::shared_ptr<View> container = content;
        if (!seg.container.empty()) {
            container = findByIdentifier(content, seg.container);
            if (!container) {
                fnd::consoleLog("Storyboard %@: no container view %@ for the embedded %@", label, seg.container,
                                seg.destination);
                continue;
            }
        }
        StoryboardSegue segue;
        segue.setUp(seg.identifier, seg.kind, vc.self(), dest, container);
        // The source prepares before perform, which asks the destination for its view, so data
        // handed over here is there when that view is needed.
        vc.prepareForSegue(segue);
        segue.perform();
    }
    return true;
}

// True means the segue was carried out. False means it was not: no storyboard, no such segue, a
// veto by the controller, or a class that could not be created.
bool Storyboard::performSegue(ViewController& vc, const std::string& identifier) {
    if (!vc.scene_ || !vc.storyboard_) {
        fnd::consoleLog("performSegue %@: %@ was not made from a storyboard", identifier, vc.className());
        return false;
    }
    const auto* seg = vc.scene_->segue(identifier);
    // Embeds were already run by loadSceneView, so asking for one by name is treated as unknown.
    if (!seg || seg->kind == "embed") {
        fnd::consoleLog("performSegue: the scene of %@ has no segue %@", vc.className(), identifier);
        return false;
    }
    // Asked before the segue and the destination are created, so a refusal leaves nothing to undo.
    if (!vc.shouldPerformSegue(identifier)) return false;
    std::shared_ptr<StoryboardSegue> segue;
    if (seg->kind == "custom") {
        segue = ClassRegistry::shared().createSegue(seg->segueClass);
        if (!segue) {
            fnd::consoleLog("performSegue %@: the segue class %@ is not registered", identifier, seg->segueClass);
            return false;
        }
    } else {
        segue = std::make_shared<StoryboardSegue>();
    }
    auto dest = vc.storyboard_->instantiateViewController(seg->destination);
    if (!dest) return false;
    // No container is passed: the built-in perform uses one just for embeds, which can't get this
    // far.
    segue->setUp(seg->identifier, seg->kind, vc.self(), dest);
    vc.prepareForSegue(*segue);
    segue->perform();
    return true;
}

}  // namespace ui
