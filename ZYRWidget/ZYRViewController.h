#pragma once
// The base class of the system's screen controllers. The kit's alerts show
// only over one of these (the top-most presented controller) and use its view
// as their host.
//
// initWithDefaultNib chooses the controller's layout resource by the kit's
// screen type with the views' rule (ui::LayoutResource::viewCandidates: the
// variant, the plain class name, then "<class>_iPhone5"); loadView loads it
// with the controller's registerOutlets. A controller stops observing the
// notification centre when it goes (its tokens go with it; observations it
// registered with itself as owner are removed).

#include <memory>
#include <string>
#include <utility>

#include "fnd/Error.h"
#include "ui/Geometry.h"
#include "ui/Screen.h"
#include "ui/ViewController.h"

class ZYRViewController : public ui::ViewController {
public:
    ZYRViewController() = default;
    ~ZYRViewController() override;
    std::string className() const override { return "ZYRViewController"; }

    // Chooses the layout of the run-time class (className()); false when no
    // candidate exists (`error` names the class and every name tried; the
    // nib name is then the "_iPhone5" one and the view a plain one).
    bool initWithDefaultNib(fnd::Error* error = nullptr);
    // initWithNibName:bundle: with the main bundle.
    void initWithNibName(std::string name) { setNibName(std::move(name)); }
    // Made and initialised with its default layout (a missing one is logged).
    template <class T, class... Args>
    static std::shared_ptr<T> create(Args&&... args) {
        auto vc = std::make_shared<T>(std::forward<Args>(args)...);
        vc->initWithDefaultNib();
        return vc;
    }
    // The layout name initWithDefaultNib takes for `className` on `type`;
    // `found` tells whether that resource exists.
    static std::string defaultNibName(const std::string& className, ui::ScreenType type, bool* found = nullptr,
                                      fnd::Error* error = nullptr);

    // The interface's size as the pilot sees it (width, height in points).
    ui::Size screenSize() const;
    // The rule behind it: systems before 8 (Foundation 1047.25 and older) give
    // the portrait bounds, swapped while the status bar is landscape (3 or 4).
    static ui::Size interfaceSize(ui::Size screenBounds, double systemVersion, int statusBarOrientation);
};
