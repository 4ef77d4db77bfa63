/*
 * Loads a view's layout with the view itself as owner, by one of two routes. initWithDefaultNib
 * serves views made in code and reports a missing layout as a failure; didDecodeFromLayout serves
 * views placed in another layout and accepts having none. Both register the outlets before
 * loading, add the content as a subview and then call viewDidInit, and both share one nesting
 * counter.
 */
#include "ZYRWidget/ZYRView.h"

#include "fnd/Console.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRWidgetClasses.h"

namespace {
std::string& lastError() {
    static std::string e;
    return e;
}
// A layout that (wrongly) nests its own class would recurse without end.
int& loadDepth() {
    // One counter for all classes, since a cycle may run through several of them.
    static int d = 0;
    return d;
}
constexpr int kMaxNesting = 24;
}  // namespace

ZYRView::ZYRView() { registerZYRWidgetClasses(); }
ZYRView::ZYRView(const ui::Rect& frame) : ui::View(frame) { registerZYRWidgetClasses(); }

ZYRView::~ZYRView() = default;

const std::string& ZYRView::lastLayoutError() { return lastError(); }

ui::ScreenType ZYRView::layoutScreenType() { return UIDeviceZYRUIKit::currentScreen(); }

bool ZYRView::initWithDefaultNib(fnd::Error* error) {
    ui::OutletRegistry outlets(this, className());
    registerOutlets(outlets);
    ui::LayoutLoadResult r;
    if (loadDepth() >= kMaxNesting) {
        r.error = fnd::Error::app(3, "layout of " + className() + " nests itself");
    } else {
        ++loadDepth();
        r = ui::LayoutResource::loadForView(className(), &outlets, layoutScreenType());
        // Lowered as soon as the load returns, so the counter measures nesting and not the number
        // of siblings loaded.
        --loadDepth();
    }
    auto content = r ? r.contentView() : nullptr;
    if (!content) {
        std::string msg = r.error ? r.error->message : "layout of " + className() + " has no top-level object";
        lastError() = msg;
        fnd::consoleLog("ZYRView initWithDefaultNib failed: %@", msg);
        if (error) *error = r.error.value_or(fnd::Error::app(3, msg));
        return false;
    }
    loadedLayout_ = r.resourceName;
    // The view takes its size from the layout here; in didDecodeFromLayout it keeps the frame it
    // already has.
    setFrame(content->frame());
    addSubview(content);
    viewDidInit();
    return true;
}

void ZYRView::didDecodeFromLayout() {
    auto type = layoutScreenType();
    // Resolving first lets a nested class without a layout skip the load with no message; only a
    // layout that exists but fails to load is logged.
    bool found = ui::LayoutResource::resolve(className(), ui::LayoutResource::viewCandidates(className(), type)).has_value();
    if (found && loadDepth() < kMaxNesting) {
        ui::OutletRegistry outlets(this, className());
        registerOutlets(outlets);
        ++loadDepth();
        auto r = ui::LayoutResource::loadForView(className(), &outlets, type);
        --loadDepth();
        if (auto content = r.contentView()) {
            loadedLayout_ = r.resourceName;
            setFrame(frame());
            setBackgroundColor(ui::Color::clear());
            addSubview(content);
            adaptAutoLayout();
        } else if (r.error) {
            fnd::consoleLog("ZYRView: layout of %@ not loaded: %@", className(), r.error->message);
        }
    }
    // Runs even when nothing was loaded, so an override can't count on its outlets being
    // connected.
    viewDidInit();
}
