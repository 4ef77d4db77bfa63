#pragma once
// A sample screen built only from the UI layer's public API: a scrolling
// list of cards with labels and buttons, a switch, a slider and an animated
// gauge. The application shows it with --sample-ui.

#include <memory>

namespace ui {
class ViewController;
}

namespace ui::sample {

std::shared_ptr<ViewController> makeSampleController();
// Runs the sample in the desktop host (the host's flags apply).
int runSample(int argc, char** argv);

}  // namespace ui::sample
