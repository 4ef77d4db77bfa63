#pragma once
// The title step: one title per run. The title's layers are made on the main
// queue while the compose thread waits for them; a cancel of the run ends the
// wait, and a layer block that gets to run after that adds nothing.
//
// The layer builders lay a title out on the playback size (`VEHelper`) and
// the main screen's width; each text layer's contents scale is the screen's.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "VEKernel/Film/FilmComposition/VEMovieState.h"

namespace ui {
class Layer;
class TextLayer;
}  // namespace ui
class VETextSegment;

class VETextComposeState : public VEMovieState {
public:
    using LayerList = std::vector<std::shared_ptr<ui::Layer>>;
    using VEMovieState::VEMovieState;

    // The next title's layers into the context's `textLayer`, or the video
    // prepare step as successor when every title is made.
    void background() override;
    // Wakes a run that waits for the main queue.
    void didCancel() override;
    // A run waits for its title's layers from the main queue.
    bool isWaitingForMainQueue() const;
    // Blocks until a run waits for the main queue; NO after `timeoutSeconds`.
    bool waitUntilWaitingForMainQueue(double timeoutSeconds) const;

    // The title's layers by its style, appended to `textLayer`; a style
    // outside 1-8 adds none. Main queue.
    static void generateTextLayerForSegment(const VETextSegment& segment, LayerList& textLayer);

    static std::shared_ptr<ui::TextLayer> generateSubtitleLayer(const VETextSegment& segment);
    static std::shared_ptr<ui::TextLayer> generateTitleLayer(const VETextSegment& segment);
    static std::shared_ptr<ui::TextLayer> generateLogoLayer(const VETextSegment& segment);
    static std::shared_ptr<ui::TextLayer> generateMarqueeLayer(const VETextSegment& segment);
    static std::shared_ptr<ui::TextLayer> generateCastLayer(const VETextSegment& segment);
    // These two append their two layers themselves (the lower one first).
    static void generateEchoLayer(const VETextSegment& segment, LayerList& textLayer);
    static void generateGradientLayer(const VETextSegment& segment, LayerList& textLayer);

    // "marquee": slides in from one width to the right over the title's
    // duration less half a second.
    static void generateMarqueeAnimationForLayer(ui::Layer& layer, float renderWidth, const VETextSegment& segment);
    // "cast": rolls from just below the frame to just above it over the title's duration.
    static void generateAnimationOfFormBottomToTopForLayer(ui::Layer& layer, double drawHeight, double renderHeight,
                                                          const VETextSegment& segment);

    // The hand-over between a waiting run and its block on the main queue.
    struct Handover {
        std::mutex mutex;
        std::condition_variable changed;
        bool made = false;  // the block has run
        bool over = false;  // the wait has ended: the block must not run
        // Makes the waiter ask its `cancelled` again.
        void wake() {
            std::lock_guard lock(mutex);
            changed.notify_all();
        }
    };
    // Posts `make` to the main queue and waits until it has run, or until
    // `cancelled` answers true (asked on every wake-up and every few
    // milliseconds). Answers whether it ran; once the wait has ended, or
    // while `cancelled` is true, `make` does not run. Inline on the main thread.
    static bool runOnMainAndWait(const std::function<void()>& make, const std::function<bool()>& cancelled,
                                 const std::shared_ptr<Handover>& handover);

private:
    mutable std::mutex waitingMutex_;
    mutable std::condition_variable waitingBegan_;
    std::shared_ptr<Handover> waiting_;  // while a run waits
};
