#pragma once
// The editor's highlight colour: range handles, time marks (at alpha 0.5)
// and the drop-target border of template slots.

#include "ui/Color.h"

inline ui::Color zyrveHighlightColor(double alpha = 1.0) { return ui::Color(1.0, 0.945, 0.231, alpha); }
