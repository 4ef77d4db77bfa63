#pragma once
// The window's view tree as a value (the script driver's `dump`, tests):
// each view in drawing order with
//   "class"      the view's className()
//   "frame"      [x, y, w, h] in window points
//   "text"       labels, text fields ("••••" for secure entry), text views
//   "title"      buttons (the current state's title)
//   "image"      the resource name the shown image was loaded by
//   "background" "#RRGGBBAA" when the view has a background colour
//   "hidden", "alpha", "tag"
//   "visible"    not hidden, alpha above 0.01, every ancestor visible
//   "id"         the accessibility identifier, when set
//   "selected"   controls
//   "animating"  true while an animation runs on the view's layer (else absent)
//   "children"   the subviews, back to front (the order they are drawn in)

#include <string>

#include "fnd/Value.h"
#include "ui/Color.h"

namespace ui {

class View;

fnd::Value dumpViewTree(const View& root);

// "#RRGGBBAA", each channel rounded to 0-255.
std::string hexRGBA(const Color& color);

}  // namespace ui
