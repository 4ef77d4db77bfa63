/*
 * Turns a view and its descendants into nested dictionaries: class, frame, text, image, colours,
 * state and children. dumpViewTree first looks upward to learn whether the ancestors are visible,
 * then dumpView recurses downward and hands each child the combined visibility of what lies above
 * it. Children come in drawing order, so a later entry is drawn over an earlier sibling.
 */
#include "ui/ViewTreeDump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Slider.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/View.h"

namespace ui {

namespace {

constexpr double kVisibleAlpha = 0.01;
constexpr const char* kSecureText = "\u2022\u2022\u2022\u2022";

bool isVisibleItself(const View& v) { return !v.isHidden() && v.alpha() > kVisibleAlpha; }

// Subviews as the compositor draws them: by zPosition, equal ones in order.
std::vector<const View*> drawingOrder(const View& v) {
    std::vector<const View*> out;
    for (auto& s : v.subviews()) out.push_back(s.get());
    std::stable_sort(out.begin(), out.end(),
                     [](const View* a, const View* b) { return a->layer()->zPosition() < b->layer()->zPosition(); });
    return out;
}

// A button's background image is tried when it has no current image. An unnamed image counts as
// none, and the "image" key is then left out of the dump.
const std::string* imageName(const View& v) {
    ImagePtr image;
    if (auto* iv = dynamic_cast<const ImageView*>(&v)) image = iv->displayedImage();
    else if (auto* b = dynamic_cast<const Button*>(&v)) {
        image = b->currentImage();
        if (!image) image = b->currentBackgroundImage();
    }
    if (!image || image->name().empty()) return nullptr;
    return &image->name();
}

fnd::Value dumpView(const View& v, bool ancestorsVisible) {
    fnd::Dictionary d;
    d.set("class", v.className());
    Rect f = v.convertRectTo(v.bounds(), nullptr);
    d.set("frame", fnd::Array{f.origin.x, f.origin.y, f.size.width, f.size.height});
    if (auto* tf = dynamic_cast<const TextField*>(&v)) {
        // A secure field with text gives the same fixed mask for one character or twenty, so
        // neither content nor length shows. An empty one stays empty, which lets a reader tell the
        // two apart.
        d.set("text", tf->isSecureTextEntry() && !tf->text().empty() ? std::string(kSecureText) : tf->text());
    } else if (auto* l = dynamic_cast<const Label*>(&v)) {
        d.set("text", l->text());
    } else if (auto* tv = dynamic_cast<const TextView*>(&v)) {
        d.set("text", tv->text());
    } else if (auto* b = dynamic_cast<const Button*>(&v)) {
        if (auto t = b->currentTitle()) d.set("title", *t);
    } else if (auto text = v.dumpedText()) {
        d.set("text", *text);
    }
    if (auto* name = imageName(v)) d.set("image", *name);
    if (auto bg = v.backgroundColor()) d.set("background", hexRGBA(*bg));
    // Differs from "hidden": a view with hidden false still gets visible false under a hidden
    // parent, or when its own alpha is 0.01 or less.
    bool visible = ancestorsVisible && isVisibleItself(v);
    d.set("hidden", v.isHidden());
    d.set("visible", visible);
    d.set("alpha", v.alpha());
    d.set("tag", v.tag());
    if (!v.accessibilityIdentifier().empty()) d.set("id", v.accessibilityIdentifier());
    if (auto* c = dynamic_cast<const Control*>(&v)) d.set("selected", c->isSelected());
    if (auto* slider = dynamic_cast<const Slider*>(&v)) d.set("value", slider->value());
    if (!v.layer()->animationKeys().empty()) d.set("animating", true);
    fnd::Array children;
    for (const View* s : drawingOrder(v)) children.push_back(dumpView(*s, visible));
    d.set("children", std::move(children));
    return fnd::Value(std::move(d));
}

}  // namespace

std::string hexRGBA(const Color& c) {
    // Out-of-range components are clamped before scaling; 0.5 becomes 127.5, rounds to 128 and
    // prints as 80.
    auto ch = [](double x) { return static_cast<unsigned>(std::lround(std::clamp(x, 0.0, 1.0) * 255.0)); };
    // Exactly '#', eight hex digits and the terminating zero.
    char buf[10];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", ch(c.r), ch(c.g), ch(c.b), ch(c.a));
    return buf;
}

fnd::Value dumpViewTree(const View& root) {
    bool ancestorsVisible = true;
    // Starts at the parent, because dumpView tests the root itself.
    for (View* p = root.superviewPtr(); p; p = p->superviewPtr())
        if (!isVisibleItself(*p)) ancestorsVisible = false;
    return dumpView(root, ancestorsVisible);
}

}  // namespace ui
