#pragma once
// Layout resources: a class's view tree as JSON under resources/layouts/,
// one file per class, and a screen-size variant ("ZYRFoo_iPhone6.json") only
// where the structure differs, loaded with an owner whose outlets and actions
// are wired through an explicit registry.
// The file format is described in LayoutResource.cpp and in
// resources/layouts/README.md.
//
// The variant rule (this header is the one place that knows it; the kit
// calls it): the screen type gives the suffix ("_iPhone4", "_iPhone5",
// "_iPhone6", "_iPhone6+", "_iPad"; "_iPhone5" for Unknown), and
//   views (LayoutOrder::View): the variant, the plain name, then "<name>_iPhone5";
//   cells registered by name (LayoutOrder::Cell): the variant, "<name>_iPhone5", then the plain name.
// A resource that none of the candidates names fails with an error that
// names the class and every variant tried. On the pad, a layout that is not
// the "_iPad" variant and has a root "padScale" (the phone layout scaled)
// loads with every frame and font size multiplied by it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Error.h"
#include "fnd/Value.h"
#include "ui/Control.h"
#include "ui/Screen.h"

namespace ui {

class View;

// What an owner offers to a layout: named outlet slots (single or
// collections, held weakly or strongly) and named actions.
class OutletRegistry {
public:
    explicit OutletRegistry(const void* owner = nullptr, std::string ownerName = {})
        : owner_(owner), ownerName_(std::move(ownerName)) {}

    template <class T>
    void outlet(const std::string& name, std::weak_ptr<T>& slot) {
        add(name, false, [&slot](const std::shared_ptr<View>& v) {
            auto t = std::dynamic_pointer_cast<T>(v);
            if (!t) return false;
            slot = t;
            return true;
        });
    }
    template <class T>
    void outlet(const std::string& name, std::shared_ptr<T>& slot) {
        add(name, false, [&slot](const std::shared_ptr<View>& v) {
            auto t = std::dynamic_pointer_cast<T>(v);
            if (!t) return false;
            slot = t;
            return true;
        });
    }
    template <class T>
    void outletCollection(const std::string& name, std::vector<std::weak_ptr<T>>& slot) {
        add(name, true, [&slot](const std::shared_ptr<View>& v) {
            auto t = std::dynamic_pointer_cast<T>(v);
            if (!t) return false;
            slot.push_back(t);
            return true;
        });
    }
    template <class T>
    void outletCollection(const std::string& name, std::vector<std::shared_ptr<T>>& slot) {
        add(name, true, [&slot](const std::shared_ptr<View>& v) {
            auto t = std::dynamic_pointer_cast<T>(v);
            if (!t) return false;
            slot.push_back(t);
            return true;
        });
    }
    void action(const std::string& name, Control::Action action);

    // ---- The loader's side
    bool hasOutlet(const std::string& name) const;
    bool isCollection(const std::string& name) const;
    // False when the slot's type does not take the view.
    bool connect(const std::string& name, const std::shared_ptr<View>& view) const;
    const Control::Action* findAction(const std::string& name) const;
    const void* owner() const { return owner_; }
    const std::string& ownerName() const { return ownerName_; }

private:
    struct Slot {
        bool collection;
        std::function<bool(const std::shared_ptr<View>&)> set;
    };
    // Out of line, as action() and hasOutlet(): the maps' lookups are then
    // instantiated in LayoutResource.cpp only.
    void add(const std::string& name, bool collection, std::function<bool(const std::shared_ptr<View>&)> set);
    const void* owner_;
    std::string ownerName_;
    std::map<std::string, Slot> outlets_;
    std::map<std::string, Control::Action> actions_;
};

// An object that owns outlets (a view loading its own layout, a cell that is
// the top-level object of its layout, a controller).
class LayoutOwner {
public:
    virtual ~LayoutOwner() = default;
    virtual void registerOutlets(OutletRegistry& registry) { (void)registry; }
};

// Optional hooks of views created from layouts.
class LayoutConfigurable {
public:
    virtual ~LayoutConfigurable() = default;
    // A property the loader does not know for this class; true when taken.
    virtual bool applyLayoutProperty(const std::string& key, const fnd::Value& value) {
        (void)key; (void)value;
        return false;
    }
    // After this node's frame, properties and subviews are set, before outlets
    // are connected (the moment a nested view loads its own layout).
    virtual void didDecodeFromLayout() {}
    // After the whole resource is loaded and every outlet connected.
    virtual void awakeFromLayout() {}
};

struct LayoutLoadResult {
    std::vector<std::shared_ptr<View>> topLevelObjects;
    std::optional<fnd::Error> error;
    std::string resourceName;  // the variant that was loaded
    explicit operator bool() const { return !error.has_value(); }
    // The first top-level object (the content view), or null.
    std::shared_ptr<View> contentView() const { return topLevelObjects.empty() ? nullptr : topLevelObjects.front(); }
};

enum class LayoutOrder { View, Cell };

class LayoutResource {
public:
    static constexpr std::int64_t kErrorMissing = 1;
    static constexpr std::int64_t kErrorUnreadable = 2;
    static constexpr std::int64_t kErrorInvalid = 3;

    static std::string suffixForScreenType(ScreenType type);
    static std::string variantName(const std::string& name, ScreenType type);
    // The main screen's type (or the override tests set).
    static ScreenType currentScreenType();
    static void setScreenTypeOverride(std::optional<ScreenType> type);

    // Folders searched before the bundle's resources/layouts (tests, tools).
    static void setSearchPaths(std::vector<std::string> folders);
    // Full path of "<name>.json", or "" when no folder has it.
    static std::string pathForName(const std::string& name);
    static bool exists(const std::string& name) { return !pathForName(name).empty(); }

    static std::vector<std::string> candidates(const std::string& name, ScreenType type, LayoutOrder order);
    static std::vector<std::string> viewCandidates(const std::string& name, ScreenType type) {
        return candidates(name, type, LayoutOrder::View);
    }
    static std::vector<std::string> cellCandidates(const std::string& name, ScreenType type) {
        return candidates(name, type, LayoutOrder::Cell);
    }
    // The first existing candidate; otherwise nullopt and an error naming
    // `className` and every candidate.
    static std::optional<std::string> resolve(const std::string& className, const std::vector<std::string>& candidates,
                                              fnd::Error* error = nullptr);

    // Loads the resource of exactly that name (unscaled).
    static LayoutLoadResult load(const std::string& resourceName, OutletRegistry* outlets = nullptr);
    // Loads the resource of exactly that name as chosen for a screen type: on
    // the pad a file that is not a "_iPad" variant is scaled by its "padScale"
    // (a controller's layout named at initWithDefaultNib).
    static LayoutLoadResult loadChosen(const std::string& resourceName, OutletRegistry* outlets = nullptr,
                                       std::optional<ScreenType> type = std::nullopt);
    // The view order for the class's own layout (the current screen type when none is given).
    static LayoutLoadResult loadForView(const std::string& className, OutletRegistry* outlets = nullptr,
                                        std::optional<ScreenType> type = std::nullopt);
    // The cell order for a cell or a resource registered by name.
    static LayoutLoadResult loadForCell(const std::string& name, OutletRegistry* outlets = nullptr,
                                        std::optional<ScreenType> type = std::nullopt);
    // From text (tests; the name only labels errors).
    static LayoutLoadResult loadFromString(const std::string& json, const std::string& name,
                                           OutletRegistry* outlets = nullptr);
    static LayoutLoadResult loadFromValue(const fnd::Value& root, const std::string& name,
                                          OutletRegistry* outlets = nullptr);

};

}  // namespace ui
