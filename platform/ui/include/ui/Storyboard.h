#pragma once
// Storyboards: scenes of controllers in one layout resource ("<name>.json"
// under resources/layouts/, format in resources/layouts/README.md). A scene
// names its controller class (through ui::ClassRegistry), an identifier and
// its views (inline layout objects or a layout resource); its segues name a
// destination scene and a kind: "embed" (the destination becomes a child in
// a container view while the scene's view loads, delivered through
// prepareForSegue before viewDidLoad), "present", "show" (push onto the
// navigation controller, else present) or "custom" (a segue class registered
// by name). A layout action "segue:<identifier>" performs that segue.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Error.h"
#include "fnd/Value.h"

namespace ui {

class View;
class ViewController;

struct StoryboardScene {
    struct Segue {
        std::string identifier;
        std::string destination;  // a scene identifier
        std::string kind;         // embed, present, show, custom
        std::string segueClass;   // custom
        std::string container;    // embed: accessibility identifier of the container view (empty: the scene's view)
    };
    std::string identifier;
    std::string controllerClass;
    std::string title;
    std::string layout;   // a layout resource of the scene's views, or
    fnd::Value objects;   // the scene's own layout objects
    std::vector<Segue> segues;
    const Segue* segue(const std::string& identifier) const;
};

class StoryboardSegue {
public:
    virtual ~StoryboardSegue() = default;
    const std::string& identifier() const { return identifier_; }
    const std::string& kind() const { return kind_; }
    const std::shared_ptr<ViewController>& sourceViewController() const { return source_; }
    const std::shared_ptr<ViewController>& destinationViewController() const { return destination_; }
    // The container of an embed relation (null for other kinds).
    const std::shared_ptr<View>& containerView() const { return container_; }
    // The kind's transition; a custom segue class overrides it.
    virtual void perform();

    void setUp(std::string identifier, std::string kind, std::shared_ptr<ViewController> source,
               std::shared_ptr<ViewController> destination, std::shared_ptr<View> container = nullptr);

private:
    std::string identifier_, kind_;
    std::shared_ptr<ViewController> source_, destination_;
    std::shared_ptr<View> container_;
};

class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
    static constexpr std::int64_t kErrorMissing = 1;
    static constexpr std::int64_t kErrorUnreadable = 2;
    static constexpr std::int64_t kErrorInvalid = 3;

    // The storyboard "<name>.json" among the layout resources; null with an
    // error (logged) when it is missing or malformed.
    static std::shared_ptr<Storyboard> load(const std::string& name, fnd::Error* error = nullptr);
    static std::shared_ptr<Storyboard> loadFromString(const std::string& json, const std::string& name,
                                                      fnd::Error* error = nullptr);
    static std::shared_ptr<Storyboard> loadFromValue(const fnd::Value& root, const std::string& name,
                                                     fnd::Error* error = nullptr);

    const std::string& name() const { return name_; }
    // Null (logged) when the scene is missing or its class is not registered.
    std::shared_ptr<ViewController> instantiateInitialViewController();
    std::shared_ptr<ViewController> instantiateViewController(const std::string& identifier);
    const std::vector<std::shared_ptr<const StoryboardScene>>& scenes() const { return scenes_; }
    const StoryboardScene* scene(const std::string& identifier) const;

    Storyboard() = default;

private:
    friend class ViewController;
    // The scene's views into its controller, then its embed relations.
    static bool loadSceneView(ViewController& vc);
    static bool performSegue(ViewController& vc, const std::string& identifier);
    std::string name_;
    std::string initial_;
    std::vector<std::shared_ptr<const StoryboardScene>> scenes_;
};

}  // namespace ui
