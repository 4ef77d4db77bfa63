#pragma once
// The kit's base view: loads the layout resource of its class for the
// screen type with itself as owner (its outlets are connected by the
// layout), with two hooks that subclasses fill in.
//
// Created in code from its own layout: ZYRView::create<T>() (initWithDefaultNib).
// Placed inside another layout: the loader makes it, then it loads its own
// layout in didDecodeFromLayout (initWithCoder) and gets awakeFromNib once
// the enclosing layout is connected. Made with a frame: no layout.

#include <memory>
#include <optional>
#include <string>

#include "fnd/Error.h"
#include "ui/LayoutResource.h"
#include "ui/View.h"

class ZYRView : public ui::View, public ui::LayoutConfigurable, public ui::LayoutOwner {
public:
    ZYRView();
    explicit ZYRView(const ui::Rect& frame);  // initWithFrame: no layout, no hooks
    ~ZYRView() override;
    std::string className() const override { return "ZYRView"; }

    // initWithDefaultNib: the layout of the concrete class (order B), loaded
    // with this view as owner; the frame of its content view; viewDidInit.
    // A class made this way must ship a layout: when none of the candidates
    // exists the result is false, `error` names the class and every variant
    // tried, and the message is written to the console.
    virtual bool initWithDefaultNib(fnd::Error* error = nullptr);
    template <class T, class... Args>
    static std::shared_ptr<T> create(Args&&... args) {
        auto v = std::make_shared<T>(std::forward<Args>(args)...);
        if (!v->initWithDefaultNib()) return nullptr;
        return v;
    }
    // The message of the last failed initWithDefaultNib (tests, diagnostics).
    static const std::string& lastLayoutError();

    // Hooks.
    virtual void viewDidInit() {}
    virtual void adaptAutoLayout() {}
    virtual void awakeFromNib() {}

    // The layout resource this view loaded (empty when none).
    const std::string& loadedLayoutName() const { return loadedLayout_; }

    // LayoutConfigurable: initWithCoder and awakeFromNib.
    void didDecodeFromLayout() override;
    void awakeFromLayout() override { awakeFromNib(); }

protected:
    // The screen type used for layouts (the kit's cached type).
    static ui::ScreenType layoutScreenType();

private:
    std::string loadedLayout_;
};

using ZYRViewPtr = std::shared_ptr<ZYRView>;
