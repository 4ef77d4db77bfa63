// Layout resources.
//
// File format (resources/layouts/<Name>.json; see resources/layouts/README.md):
//
//   {
//     "format": 1,
//     "padScale": 1.4,                    optional: on the pad (no "_iPad" file), frames and
//                                         font sizes times this
//     "objects": [ <node>, ... ]          top-level objects; the first is the content view
//   }
//
//   <node> = {
//     "class": "Label",                   a name of the ClassRegistry (required)
//     "id": "title",                      names the node for "outletOf", "target" and constraints
//     "frame": [x, y, width, height],
//     "tag": 3,
//     "autoresizingMask": 18 | ["flexibleWidth", "flexibleHeight", ...],
//     "outlet": "titleLabel" | ["a", "b"],     outlets of the owner that get this view
//     "outletCollection": "buttons" | [...],   appended to the owner's collections
//     "outletOf": "cell",                 whose outlets these are (default: the owner given to
//                                         the loader, else the first top-level object)
//     "properties": { "text": "…", ... }, the class's layout properties (LayoutProperties.h)
//     "actions": [ { "event": "touchUpInside" | 64 | ["touchDown", ...],
//                    "action": "pressed", "target": "id" (default: as for outlets) } ],
//     "constraints": [ { "first": "self" | "<id>" | "superview", "attribute": "width",
//                        "second": "self" | "<id>" | "superview" | null, "secondAttribute": "width",
//                        "multiplier": 1, "constant": 0 } ],
//     "subviews": [ <node>, ... ],
//     "padKeepsFont": true                the pad scale leaves this node's font as written
//   }
//
// Values: colours "#RRGGBB", "#RRGGBBAA", a name ("clear", "white", "black", "red", ...),
// [r, g, b] or [r, g, b, alpha] with components 0..255 and alpha 0..1; fonts
// {"name": "AvantGardeCE-Demi", "size": 13} or {"system": 15, "weight": "bold"};
// images by name; insets [top, left, bottom, right]; sizes [w, h]; points [x, y];
// per-state values {"normal": …, "highlighted": …, "selected": …, "disabled": …,
// "selected|highlighted": …}. Texts under a key ending in "Key" ("textKey", "titleKey",
// "placeholderKey") are looked up in the string table.
//
// Loading never throws: a missing file, damaged JSON, an unknown class or
// property, or an outlet the owner does not have gives a LayoutLoadResult
// whose error names the resource and the culprit.

#include "ui/LayoutResource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "fnd/Singleton.h"
#include "ui/ClassRegistry.h"
#include "ui/LayoutConstraint.h"
#include "ui/LayoutProperties.h"
#include "ui/Screen.h"
#include "ui/View.h"

namespace ui {

namespace {

// The domain that makeError puts on the errors of this loader; the code tells the kinds apart.
constexpr const char* kDomain = "ui.LayoutResource";

// Settings and parsed files shared by the loads of the whole process, reached only through
// state().
struct LoaderState {
    std::vector<std::string> searchPaths;
    // When empty, the type follows from the size of the main screen.
    std::optional<ScreenType> screenOverride;
    // Holds values as parsed, before any pad scaling, so one entry serves phone and pad alike.
    std::map<std::string, fnd::Value> cache;  // parsed files by path
};

LoaderState& state() {
    static LoaderState s;
    static bool hooked = false;
    // The hook is added once. A reset replaces s but leaves hooked true, so later calls do not add
    // a second hook. The lambda needs no capture because s is static.
    if (!hooked) {
        hooked = true;
        // A fresh application (tests) starts from the bundle alone.
        fnd::SingletonRegistry::instance().addResetHook([] { s = LoaderState{}; });
    }
    return s;
}

fnd::Error makeError(std::int64_t code, std::string message) { return fnd::Error{kDomain, code, std::move(message)}; }

// ---- Value parsing

std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Yields a bit mask from a number, a name or a list of both. An integer is taken as a ready mask
// without a check. Names ignore case.
std::optional<unsigned> parseEvents(const fnd::Value& v) {
    if (v.isInteger()) return unsigned(v.toUInt());
    static const std::map<std::string, unsigned> names = {
        {"touchdown", ControlEventTouchDown}, {"touchdownrepeat", ControlEventTouchDownRepeat},
        {"touchdraginside", ControlEventTouchDragInside}, {"touchdragoutside", ControlEventTouchDragOutside},
        {"touchdragenter", ControlEventTouchDragEnter}, {"touchdragexit", ControlEventTouchDragExit},
        {"touchupinside", ControlEventTouchUpInside}, {"touchupoutside", ControlEventTouchUpOutside},
        {"touchcancel", ControlEventTouchCancel}, {"valuechanged", ControlEventValueChanged},
        {"editingdidbegin", ControlEventEditingDidBegin}, {"editingchanged", ControlEventEditingChanged},
        {"editingdidend", ControlEventEditingDidEnd}, {"editingdidendonexit", ControlEventEditingDidEndOnExit},
        {"alltouchevents", ControlEventAllTouchEvents}, {"alleditingevents", ControlEventAllEditingEvents}};
    auto one = [&](const fnd::Value& e) -> std::optional<unsigned> {
        if (e.isInteger()) return unsigned(e.toUInt());
        if (!e.isString()) return std::nullopt;
        auto it = names.find(lower(e.string()));
        if (it == names.end()) return std::nullopt;
        return it->second;
    };
    // The entries are or-ed together, so ["touchDown", 64] gives the touch-down bit plus 64. One
    // unknown entry fails the whole list, while an empty list gives the mask 0.
    if (v.isArray()) {
        unsigned all = 0;
        for (const auto& e : v.array()) {
            auto x = one(e);
            if (!x) return std::nullopt;
            all |= *x;
        }
        return all;
    }
    return one(v);
}

// Attribute names for both sides of a constraint, with keys in lower case.
const LayoutNames<LayoutAttribute> kAttributes = {
    {"left", LayoutAttribute::Left}, {"right", LayoutAttribute::Right}, {"top", LayoutAttribute::Top},
    {"bottom", LayoutAttribute::Bottom}, {"leading", LayoutAttribute::Leading}, {"trailing", LayoutAttribute::Trailing},
    {"width", LayoutAttribute::Width}, {"height", LayoutAttribute::Height}, {"centerx", LayoutAttribute::CenterX},
    {"centery", LayoutAttribute::CenterY}, {"notanattribute", LayoutAttribute::NotAnAttribute}};

}  // namespace

// ---- OutletRegistry

void OutletRegistry::action(const std::string& name, Control::Action action) { actions_[name] = std::move(action); }

bool OutletRegistry::hasOutlet(const std::string& name) const { return outlets_.count(name) != 0; }

// Stores the setter that connect() will run. A second registration under the same name replaces
// the first, including its collection flag.
void OutletRegistry::add(const std::string& name, bool collection,
                         std::function<bool(const std::shared_ptr<View>&)> set) {
    outlets_[name] = Slot{collection, std::move(set)};
}

// Also false for an unknown name, so ask hasOutlet first where the difference matters, as the
// Builder does.
bool OutletRegistry::isCollection(const std::string& name) const {
    auto it = outlets_.find(name);
    return it != outlets_.end() && it->second.collection;
}

// False means either an unknown name or a setter that refused the view. The Builder rules out the
// first with hasOutlet, so that it can report the second as a wrong view class.
bool OutletRegistry::connect(const std::string& name, const std::shared_ptr<View>& view) const {
    auto it = outlets_.find(name);
    if (it == outlets_.end()) return false;
    return it->second.set(view);
}

// The pointer leads into the registry's map, so it must not outlive the registry.
const Control::Action* OutletRegistry::findAction(const std::string& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : &it->second;
}

// ---- Names

std::string LayoutResource::suffixForScreenType(ScreenType type) {
    // There is no default label; Unknown breaks out and shares the iPhone 5 suffix with its own
    // case.
    switch (type) {
        case ScreenType::IPhone4: return "_iPhone4";
        case ScreenType::IPhone5: return "_iPhone5";
        case ScreenType::IPhone6: return "_iPhone6";
        case ScreenType::IPhone6Plus: return "_iPhone6+";
        case ScreenType::IPad: return "_iPad";
        case ScreenType::Unknown: break;
    }
    return "_iPhone5";
}

std::string LayoutResource::variantName(const std::string& name, ScreenType type) {
    return name + suffixForScreenType(type);
}

ScreenType LayoutResource::currentScreenType() {
    // The override wins over the real screen, which is then not asked at all.
    if (state().screenOverride) return *state().screenOverride;
    return Screen::typeForSize(Screen::main().size());
}

void LayoutResource::setScreenTypeOverride(std::optional<ScreenType> type) { state().screenOverride = type; }

void LayoutResource::setSearchPaths(std::vector<std::string> folders) {
    state().searchPaths = std::move(folders);
    // Forgets the parsed files, so that later loads read from disk again under the new folders.
    state().cache.clear();
}

// Gives the path of the first readable file, or an empty string if there is none. A name with a
// slash or ".." is refused, which keeps the lookup inside the listed folders.
std::string LayoutResource::pathForName(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return {};
    std::vector<std::string> dirs = state().searchPaths;
    // The bundle comes last, so a file of the same name in a search path takes precedence over the
    // bundled one.
    dirs.push_back(fnd::bundle::resourcePath() + "/layouts");
    for (const auto& d : dirs) {
        std::string p = d + "/" + name + ".json";
        std::ifstream in(p);
        if (in.good()) return p;
    }
    return {};
}

// The two orders differ in the fallback: a view tries the plain name before "_iPhone5", a cell the
// other way round. On an iPhone 5 a view "Player" gives Player_iPhone5, Player, Player_iPhone5;
// resolve() skips the repeat.
std::vector<std::string> LayoutResource::candidates(const std::string& name, ScreenType type, LayoutOrder order) {
    if (order == LayoutOrder::View) return {variantName(name, type), name, name + "_iPhone5"};
    return {variantName(name, type), name + "_iPhone5", name};
}

// Returns the first candidate that exists. The error is written only on failure and only if the
// caller passed one.
std::optional<std::string> LayoutResource::resolve(const std::string& className, const std::vector<std::string>& candidates,
                                                   fnd::Error* error) {
    // Serves twice: it keeps a repeated candidate from being looked up again, and it supplies the
    // list for the error message.
    std::vector<std::string> tried;
    for (const auto& c : candidates) {
        if (std::find(tried.begin(), tried.end(), c) != tried.end()) continue;
        if (exists(c)) return c;
        tried.push_back(c);
    }
    if (error) {
        std::string list;
        for (const auto& t : tried) list += (list.empty() ? "" : ", ") + t;
        *error = makeError(kErrorMissing, "no layout resource for class " + className + ": tried " + list + " in " +
                                              fnd::bundle::resourcePath() + "/layouts");
    }
    return std::nullopt;
}

// ---- Loading

namespace {

// An outlet noted while the tree is built and connected afterwards, since its target may be a node
// that comes later in the file. An empty targetId means the default owner.
struct Pending {
    std::shared_ptr<View> view;
    std::string name;
    bool collection;
    std::string targetId;
};

// Waits for the same reason as an outlet. Whether the view is a control at all is checked only in
// connect().
struct PendingAction {
    std::shared_ptr<View> view;
    std::string action;
    unsigned events;
    std::string targetId;
};

// The definition stays undecoded until every id of the file is known. The owner is the view that
// the constraint is added to, and what "self" refers to.
struct PendingConstraint {
    std::shared_ptr<View> owner;
    fnd::Value definition;
};

// Turns one parsed layout into views in two passes: build() creates the tree and queues the links,
// then connect() resolves them against the finished tree. The members gather state during the run,
// so a Builder serves a single load. The views are kept alive by the shared pointers in all_ until
// it ends.
class Builder {
public:
    // Top-level nodes have depth 0, so depth 64 is still built and depth 65 fails.
    static constexpr int kMaxDepth = 64;
    Builder(std::string name, OutletRegistry* outlets) : name_(std::move(name)), outlets_(outlets) {}

    LayoutLoadResult run(const fnd::Value& root) {
        LayoutLoadResult result;
        result.resourceName = name_;
        // Stays null when the root is neither a dictionary nor an array, which the check below
        // reports like a missing or empty list.
        const fnd::Value* objects = nullptr;
        if (root.isDictionary()) {
            // A missing "format" is accepted; only a number other than 1 is turned away. A root
            // that is a bare array has no format and is itself the list of objects.
            if (root["format"].isNumber() && root["format"].toInt() != 1)
                return fail(result, LayoutResource::kErrorInvalid, "format " + root["format"].toString() + " is not supported");
            objects = root.dictionary().find("objects");
        } else if (root.isArray()) {
            objects = &root;
        }
        if (!objects || !objects->isArray() || objects->array().empty())
            return fail(result, LayoutResource::kErrorInvalid, "it has no top-level objects");
        for (const auto& node : objects->array()) {
            auto v = build(node, nullptr);
            if (!v) return fail(result, LayoutResource::kErrorInvalid, error_);
            // Keeps the order of the file. The first entry is the content view and, when no
            // registry was passed in, the owner of the outlets.
            top_.push_back(v);
        }
        // Has to follow the loop over all top-level objects, because an outlet or constraint may
        // name an id in a later one.
        if (!connect()) return fail(result, LayoutResource::kErrorInvalid, error_);
        // Runs only after everything is connected, so a view can rely on its outlets here. all_
        // lists a parent before its children, so parents awake first.
        for (auto& v : all_)
            if (auto* c = dynamic_cast<LayoutConfigurable*>(v.get())) c->awakeFromLayout();
        result.topLevelObjects = top_;
        return result;
    }

private:
    // Drops the top-level views from the result, so a failed load hands out an error and no
    // half-built tree.
    LayoutLoadResult fail(LayoutLoadResult& r, std::int64_t code, const std::string& why) {
        r.topLevelObjects.clear();
        r.error = makeError(code, "layout " + name_ + ": " + why);
        return r;
    }

    // Builds a node with its whole subtree, or returns null with error_ set. The failure passes up
    // through each level and ends the load.
    std::shared_ptr<View> build(const fnd::Value& node, View* parent, int depth = 0) {
        // View trees are shallow; a runaway nesting is a damaged file, not a stack to exhaust.
        if (depth > kMaxDepth) {
            error_ = "views nested deeper than " + std::to_string(kMaxDepth) + " levels";
            return nullptr;
        }
        if (!node.isDictionary()) {
            error_ = "a node is not an object";
            return nullptr;
        }
        const auto& d = node.dictionary();
        std::string cls = d["class"].toString();
        if (cls.empty()) {
            error_ = "a node has no class";
            return nullptr;
        }
        // The registry picks the concrete class by name, and the property table is fetched under
        // the same name.
        auto view = ClassRegistry::shared().create(cls);
        if (!view) {
            error_ = "unknown class '" + cls + "' (not in the class registry)";
            return nullptr;
        }
        const LayoutPropertyTable& properties = ClassRegistry::shared().properties(cls);
        // Recorded before the subviews are built, which gives all_ its parent-first order.
        all_.push_back(view);
        std::string id = d["id"].toString();
        if (!id.empty()) {
            // Ids are shared by the whole file, not by one subtree, so the same id under two
            // different top-level objects is an error as well.
            if (ids_.count(id)) {
                error_ = "the id '" + id + "' is used twice";
                return nullptr;
            }
            ids_[id] = view;
        }
        for (const auto& [key, value] : d) {
            // These keys have their own handling or are meant to be ignored, like "comment". Any
            // other key on the node, "tag" for instance, is treated as a property. A new
            // structural key must be added here, or it is reported as an unknown property.
            if (key == "class" || key == "id" || key == "properties" || key == "subviews" || key == "outlet" ||
                key == "outletCollection" || key == "outletOf" || key == "actions" || key == "constraints" ||
                key == "comment" || key == "padKeepsFont")
                continue;
            if (key == "frame") {
                std::string why;
                auto r = layout::decode<Rect>(value, why);
                if (!r) {
                    error_ = cls + ": frame is not [x, y, width, height]";
                    return nullptr;
                }
                view->setFrame(*r);
                continue;
            }
            if (!apply(*view, properties, cls, id, key, value)) return nullptr;
        }
        // Applied after the keys on the node itself, so where both set the same property this one
        // comes last.
        if (d["properties"].isDictionary()) {
            for (const auto& [key, value] : d["properties"].dictionary())
                if (!apply(*view, properties, cls, id, key, value)) return nullptr;
        }
        // One target for the outlets of this node, and the default for those of its actions that
        // name no "target".
        std::string target = d["outletOf"].toString();
        for (const char* k : {"outlet", "outletCollection"}) {
            // A value that is neither a string nor a list queues nothing and is no error.
            const fnd::Value& o = d[k];
            bool coll = std::string(k) == "outletCollection";
            if (o.isString()) pending_.push_back({view, o.string(), coll, target});
            else if (o.isArray())
                for (const auto& e : o.array()) pending_.push_back({view, e.toString(), coll, target});
        }
        if (d["actions"].isArray()) {
            for (const auto& a : d["actions"].array()) {
                auto ev = parseEvents(a["event"]);
                std::string act = a["action"].toString();
                // An unreadable event or a missing action name stops the load here; whether the
                // target knows the action is found out later in connect().
                if (!ev || act.empty()) {
                    error_ = cls + ": an action needs an event and an action name";
                    return nullptr;
                }
                actions_.push_back({view, act, *ev, a["target"].toString(target)});
            }
        }
        if (d["constraints"].isArray())
            for (const auto& c : d["constraints"].array()) constraints_.push_back({view, c});
        if (d["subviews"].isArray()) {
            for (const auto& child : d["subviews"].array()) {
                auto cv = build(child, view.get(), depth + 1);
                if (!cv) return nullptr;
                // Noted for constraints that refer to "superview". Top-level views get no entry,
                // so the word finds nothing for them.
                parents_[cv.get()] = view;
                view->addSubview(cv);
            }
        }
        (void)parent;
        // Called when the view has its properties and its finished subviews, but before outlets,
        // actions and constraints are set. Children get this call before their parent, the reverse
        // of awakeFromLayout.
        if (auto* c = dynamic_cast<LayoutConfigurable*>(view.get())) c->didDecodeFromLayout();
        return view;
    }

    // One property: the class's table (and its bases'), then the view's own hook.
    bool apply(View& view, const LayoutPropertyTable& properties, const std::string& cls, const std::string& id,
               const std::string& key, const fnd::Value& value) {
        // The default reason stands when neither the table nor the view takes the key; a table
        // entry can overwrite it with its own.
        std::string why = "unknown property";
        bool taken = false;
        // The hook is asked only when the tables lack the key. An entry that rejects its value is
        // final and does not fall back to the hook.
        if (const auto* entry = properties.find(key)) taken = (*entry)(view, key, value, why);
        else if (auto* conf = dynamic_cast<LayoutConfigurable*>(&view)) taken = conf->applyLayoutProperty(key, value);
        if (!taken) error_ = cls + (id.empty() ? "" : " '" + id + "'") + ": property '" + key + "' of " +
                             view.className() + ": " + why;
        return taken;
    }

    // The outlet registry of a target: the loader's owner, or an object of the file.
    const OutletRegistry* registryFor(const std::string& targetId) {
        if (targetId.empty() || targetId == "owner") {
            if (outlets_) return outlets_;
            // Without an owner from the caller, the first top-level object takes that part. The
            // marker "#top" is also its key in regs_.
            if (!top_.empty()) return registryFor("#top");
            return nullptr;
        }
        // Each target registers its outlets once per load; later links reuse the stored registry.
        auto it = regs_.find(targetId);
        if (it != regs_.end()) return it->second.get();
        std::shared_ptr<View> obj = targetId == "#top" ? (top_.empty() ? nullptr : top_.front()) : nullptr;
        if (!obj) {
            auto f = ids_.find(targetId);
            if (f != ids_.end()) obj = f->second;
        }
        // A target that was not found leaves obj null, and the cast then gives null too, so both
        // cases end in the same return.
        auto* owner = dynamic_cast<LayoutOwner*>(obj.get());
        if (!owner) return nullptr;
        auto reg = std::make_unique<OutletRegistry>(obj.get(), obj->className());
        owner->registerOutlets(*reg);
        // The registry lives on the heap, so this pointer stays good after the unique_ptr moves
        // into the map.
        auto* raw = reg.get();
        regs_[targetId] = std::move(reg);
        return raw;
    }

    // Resolves the name of a constraint's item as seen from self. Null means no such view, or
    // "superview" on a top-level object.
    std::shared_ptr<View> item(const std::string& ref, const std::shared_ptr<View>& self) {
        if (ref.empty() || ref == "self") return self;
        if (ref == "superview") {
            auto p = parents_.find(self.get());
            return p == parents_.end() ? nullptr : p->second;
        }
        auto it = ids_.find(ref);
        return it == ids_.end() ? nullptr : it->second;
    }

    // Works off the queues in the order outlets, actions, constraints, and stops at the first
    // failure with error_ set.
    bool connect() {
        for (const auto& p : pending_) {
            const OutletRegistry* reg = registryFor(p.targetId);
            // Only for the messages: the name of the target, or of the default owner when none is
            // given.
            std::string who = p.targetId.empty() ? (outlets_ ? outlets_->ownerName() : "the first object") : "'" + p.targetId + "'";
            if (!reg) {
                error_ = "outlet '" + p.name + "' has no owner to connect to (" + who + " offers no outlets)";
                return false;
            }
            if (!reg->hasOutlet(p.name)) {
                error_ = "outlet '" + p.name + "' is not an outlet of " + (reg->ownerName().empty() ? who : reg->ownerName());
                return false;
            }
            // The kind has to match in both directions: "outlet" on a collection fails just as
            // "outletCollection" on a single outlet does.
            if (reg->isCollection(p.name) != p.collection) {
                error_ = "outlet '" + p.name + "' of " + reg->ownerName() + (p.collection ? " is not a collection" : " is a collection");
                return false;
            }
            if (!reg->connect(p.name, p.view)) {
                error_ = "outlet '" + p.name + "' of " + reg->ownerName() + " does not take a " + p.view->className();
                return false;
            }
        }
        for (const auto& a : actions_) {
            // Actions can only hang on a Control, so one set on a plain view is reported with the
            // view's class.
            auto control = std::dynamic_pointer_cast<Control>(a.view);
            if (!control) {
                error_ = "action '" + a.action + "' is set on a " + a.view->className() + ", which is not a control";
                return false;
            }
            const OutletRegistry* reg = registryFor(a.targetId);
            // A target without a registry and a registry without the action both give null here;
            // the message tells them apart.
            const Control::Action* fn = reg ? reg->findAction(a.action) : nullptr;
            if (!fn) {
                error_ = "action '" + a.action + "' is not an action of " + (reg ? reg->ownerName() : "any owner");
                return false;
            }
            control->addTarget(reg->owner(), a.action, *fn, a.events);
        }
        for (const auto& c : constraints_) {
            auto first = item(c.definition["first"].toString("self"), c.owner);
            std::string secondRef = c.definition["second"].toString();
            // A null "second" is a proper one-sided constraint, not an error. {"attribute":
            // "width", "constant": 44} gives the owner's width against no item and NotAnAttribute,
            // with multiplier 1 and constant 44.
            auto second = c.definition["second"].isNull() ? nullptr : item(secondRef, c.owner);
            std::string why;
            auto a1 = layout::decodeEnum(c.definition["attribute"], kAttributes, why);
            auto a2 = c.definition["secondAttribute"].isNull()
                          ? std::optional<LayoutAttribute>(LayoutAttribute::NotAnAttribute)
                          : layout::decodeEnum(c.definition["secondAttribute"], kAttributes, why);
            // second is null both when none was written and when its name was not found, so the
            // definition is asked again to let the first case pass.
            if (!first || !a1 || !a2 || (!c.definition["second"].isNull() && !second)) {
                error_ = "a constraint of " + c.owner->className() + " names an unknown item or attribute";
                return false;
            }
            c.owner->addConstraint(LayoutConstraint::make(first, *a1, second, *a2, c.definition["multiplier"].toDouble(1),
                                                          c.definition["constant"].toDouble(0)));
        }
        return true;
    }

    std::string name_;
    // Not owned, and may be null; the first top-level object then receives the outlets.
    OutletRegistry* outlets_;
    // Set by the step that fails and read by run(), which puts the layout's name in front.
    std::string error_;
    // top_ becomes the result; all_ also holds the nested views, for the awake calls.
    std::vector<std::shared_ptr<View>> top_, all_;
    std::map<std::string, std::shared_ptr<View>> ids_;
    // The raw keys are only compared, and all_ keeps their views alive.
    std::map<View*, std::shared_ptr<View>> parents_;
    std::vector<Pending> pending_;
    std::vector<PendingAction> actions_;
    std::vector<PendingConstraint> constraints_;
    // Registries of objects in the file, by target id. The caller's own registry is not in here.
    std::map<std::string, std::unique_ptr<OutletRegistry>> regs_;
};

}  // namespace

// Starts a fresh Builder, so ids and queued links of one load do not reach another.
LayoutLoadResult LayoutResource::loadFromValue(const fnd::Value& root, const std::string& name, OutletRegistry* outlets) {
    Builder b(name, outlets);
    return b.run(root);
}

// Takes the text as it is: no cache, no choice of variant and no pad scaling.
LayoutLoadResult LayoutResource::loadFromString(const std::string& json, const std::string& name, OutletRegistry* outlets) {
    auto v = fnd::json::parse(json);
    if (!v) {
        LayoutLoadResult r;
        r.resourceName = name;
        r.error = makeError(kErrorUnreadable, "layout " + name + ": not valid JSON");
        return r;
    }
    return loadFromValue(*v, name, outlets);
}

namespace {

// A phone layout shown on the pad: frames and font sizes times `scale`, but
// the font of a node marked "padKeepsFont".
fnd::Value scaled(const fnd::Value& v, double scale) {
    if (v.isArray()) {
        fnd::Array a;
        for (const auto& e : v.array()) a.push_back(scaled(e, scale));
        return a;
    }
    // Other numbers, strings and booleans come back as written, so constraint constants are not
    // scaled.
    if (!v.isDictionary()) return v;
    // Kept to a millionth of a point, so 180 x 1.4 is 252 and not 251.99999999999997.
    auto times = [scale](const fnd::Value& x) {
        // A value that is not a number is passed on unchanged, for the decoder to reject later.
        return x.isNumber() ? fnd::Value(std::round(x.toDouble() * scale * 1e6) / 1e6) : x;
    };
    bool keepFont = v["padKeepsFont"].toBool(false);
    fnd::Dictionary d;
    for (const auto& [k, e] : v.dictionary()) {
        if (k == "padKeepsFont") continue;
        // With scale 1.4 the frame [10, 20, 100, 50] becomes [14, 28, 140, 70].
        if (k == "frame" && e.isArray()) {
            fnd::Array f;
            for (const auto& n : e.array()) f.push_back(times(n));
            d.set(k, f);
        } else if (k == "font" && e.isDictionary() && !keepFont) {
            fnd::Dictionary f;
            // Only the sizes change: {"system": 15, "weight": "bold"} at 1.4 gives 21 and keeps
            // its weight.
            for (const auto& [fk, fv] : e.dictionary()) f.set(fk, fk == "size" || fk == "system" ? times(fv) : fv);
            d.set(k, f);
        } else {
            // Goes down into "objects", "subviews" and "properties", which is how nested frames
            // and fonts are reached.
            d.set(k, scaled(e, scale));
        }
    }
    return d;
}

// Loads exactly the named file, through the cache. onPad says that a phone layout is shown on the
// pad, and only then does "padScale" count.
LayoutLoadResult loadNamed(const std::string& resourceName, OutletRegistry* outlets, bool onPad) {
    std::string path = LayoutResource::pathForName(resourceName);
    if (path.empty()) {
        LayoutLoadResult r;
        r.resourceName = resourceName;
        r.error = makeError(LayoutResource::kErrorMissing, "no layout resource named " + resourceName + " in " +
                                                               fnd::bundle::resourcePath() + "/layouts");
        return r;
    }
    auto& cache = state().cache;
    auto it = cache.find(path);
    if (it == cache.end()) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        auto v = fnd::json::parse(s.str());
        // A damaged file is not put into the cache, so the next load reads it again.
        if (!v) {
            LayoutLoadResult r;
            r.resourceName = resourceName;
            r.error = makeError(LayoutResource::kErrorUnreadable,
                                "layout " + resourceName + " (" + path + "): not valid JSON");
            return r;
        }
        it = cache.emplace(path, std::move(*v)).first;
    }
    // Refers into the cache. std::map keeps such references good when a load nested in this one
    // adds further files.
    const fnd::Value& root = it->second;
    const fnd::Value& padScale = root["padScale"];
    if (!onPad || padScale.isNull()) return LayoutResource::loadFromValue(root, resourceName, outlets);
    double scale = padScale.toDouble(0);
    // Written as a negated range so that NaN, which fails each comparison, is rejected too. A
    // value of another type is caught by isNumber.
    if (!padScale.isNumber() || !(scale > 0 && scale <= 4)) {
        LayoutLoadResult r;
        r.resourceName = resourceName;
        r.error = makeError(LayoutResource::kErrorInvalid,
                            "layout " + resourceName + ": padScale " + padScale.toString() + " is not a number in (0, 4]");
        return r;
    }
    // Builds from a scaled copy; the cached value keeps the numbers of the file, so repeated loads
    // do not scale twice.
    return LayoutResource::loadFromValue(scaled(root, scale), resourceName, outlets);
}

// Picks the file for the screen type, then loads it. On the pad "Player" tries Player_iPad first
// and is not scaled; if only Player exists, that is loaded with its "padScale".
LayoutLoadResult loadFor(const std::string& name, OutletRegistry* outlets, std::optional<ScreenType> type,
                         LayoutOrder order) {
    ScreenType t = type.value_or(LayoutResource::currentScreenType());
    fnd::Error err;
    auto resolved = LayoutResource::resolve(name, LayoutResource::candidates(name, t, order), &err);
    if (!resolved) {
        LayoutLoadResult r;
        // No file was chosen, so the result carries the error but no resource name.
        r.error = err;
        return r;
    }
    // A phone layout on the pad is scaled by its "padScale"; a "_iPad" file is taken as it is.
    bool onPad = t == ScreenType::IPad && *resolved != LayoutResource::variantName(name, ScreenType::IPad);
    return loadNamed(*resolved, outlets, onPad);
}

}  // namespace

// For a caller that knows the full name: no variant is tried and "padScale" is ignored, even on
// the pad.
LayoutLoadResult LayoutResource::load(const std::string& resourceName, OutletRegistry* outlets) {
    return loadNamed(resourceName, outlets, false);
}

// For a name that was already picked, suffix included. It is not resolved again, only examined to
// decide on scaling.
LayoutLoadResult LayoutResource::loadChosen(const std::string& resourceName, OutletRegistry* outlets,
                                            std::optional<ScreenType> type) {
    static const std::string pad = suffixForScreenType(ScreenType::IPad);
    // The length test comes first, because the subtraction in the compare would wrap round for a
    // name shorter than the suffix.
    bool isPadVariant = resourceName.size() >= pad.size() &&
                        resourceName.compare(resourceName.size() - pad.size(), pad.size(), pad) == 0;
    bool onPad = type.value_or(currentScreenType()) == ScreenType::IPad && !isPadVariant;
    return loadNamed(resourceName, outlets, onPad);
}

// Differs from loadForCell only in the order of the fallbacks, the plain name before "_iPhone5".
LayoutLoadResult LayoutResource::loadForView(const std::string& className, OutletRegistry* outlets,
                                             std::optional<ScreenType> type) {
    return loadFor(className, outlets, type, LayoutOrder::View);
}

LayoutLoadResult LayoutResource::loadForCell(const std::string& name, OutletRegistry* outlets,
                                             std::optional<ScreenType> type) {
    return loadFor(name, outlets, type, LayoutOrder::Cell);
}

}  // namespace ui
