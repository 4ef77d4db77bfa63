#pragma once
// Fitting a picture's shape into a box, as a player layer shows a picture
// "aspect fit".

#include "ui/Geometry.h"

namespace av {

// The largest rectangle of the shape of `aspectRatio` inside `boundingRect`,
// centred in it. The side that fits is the box's own side exactly. An empty
// shape or box gives a rectangle of no size at the box's centre.
ui::Rect aspectFitRect(const ui::Size& aspectRatio, const ui::Rect& boundingRect);

}  // namespace av
