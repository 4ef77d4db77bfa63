/*
 * Turns one text segment per run into layers and names the same step again until the index reaches
 * the count. `background` publishes a `Handover`, lets `runOnMainAndWait` post the layer work to
 * the main queue, and sleeps until that work is done or the run is cancelled. The handover's mutex
 * settles which of the two comes first. On the main queue the segment's style selects a builder;
 * the builders share one geometry and one set of text helpers, and their layers end up in the
 * context's `textLayer`.
 */
#include "VEKernel/Film/FilmComposition/VETextComposeState.h"

#include <chrono>
#include <string>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/VETextSegment.h"
#include "VEKernel/Helper/VEHelper.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "dispatch/Dispatch.h"
#include "dispatch/OperationQueue.h"
#include "ui/Animation.h"
#include "ui/AppFonts.h"
#include "ui/Layer.h"
#include "ui/Screen.h"
#include "ui/TextLayer.h"

// Named, not anonymous: the engine compiles in unity batches.
namespace vetitles {

constexpr const char* kLightFont = "BankGothicBT-Light";
constexpr const char* kMediumFont = "BankGothicBT-Medium";
// How long a waiting run sleeps at most before it asks again whether it was cancelled.
constexpr auto kCancelPoll = std::chrono::milliseconds(5);

// The playback size the titles are laid out on and the main screen.
struct TitleGeometry {
    double W = 0, H = 0, SW = 0;
    static TitleGeometry current() {
        const ui::Size p = VEHelper::playbackSize();
        return {p.width, p.height, ui::Screen::main().bounds().width()};
    }
    // The y position shared by the lower titles: at H = 720 about 720 - 106 = 614.
    double bottomLineY() const { return H - double(0.14722222f) * H; }
    // Twelve units of screen width scaled to the playback width: W = 1280 and SW = 320 give 48,
    // and `insetBounds` is then 1184 wide. A screen width of 0 gives no margin instead of a
    // division by zero.
    double margin() const { return SW > 0 ? W * 12 / SW : 0; }
    ui::Rect insetBounds() const { return {margin(), 0, W - 2 * margin(), H / 8}; }
};

ui::TextAttributes attributes(const char* font, double size, ui::Color fill, ui::Color stroke) {
    ui::TextAttributes a;
    a.font = ui::applicationFont(font, size);
    a.color = fill;
    a.strokeColor = stroke;
    a.strokeWidth = -2.0;
    return a;
}

// White, outlined in black at 0.8.
ui::TextAttributes standardAttributes(double size) {
    return attributes(kLightFont, size, ui::Color::white(), ui::Color::black().withAlpha(0.8));
}

std::shared_ptr<ui::TextLayer> makeTextLayer(const std::string& text, const ui::TextAttributes& attrs,
                                             ui::TextAlignment alignment, const ui::Rect& bounds, ui::Point position) {
    auto layer = ui::TextLayer::make();
    layer->setString(ui::AttributedString(text, attrs));
    layer->setAlignmentMode(alignment);
    layer->setBounds(bounds);
    layer->setPosition(position);
    layer->setContentsScale(ui::Screen::main().scale());
    return layer;
}

void fade(ui::Layer& layer, const VETextSegment& segment) {
    VEHelper::generateFadeAnimationForLayer(layer, segment.startTimeInTrack(), segment.durationTime());
}

// A text layer of the title, faded in and out with it.
std::shared_ptr<ui::TextLayer> titleLayer(const VETextSegment& segment, const std::string& text,
                                          const ui::TextAttributes& attrs, ui::TextAlignment alignment,
                                          const ui::Rect& bounds, ui::Point position) {
    auto layer = makeTextLayer(text, attrs, alignment, bounds, position);
    fade(*layer, segment);
    return layer;
}

std::shared_ptr<ui::BasicAnimation> heldAnimation(const char* keyPath, double from, double to, double begin,
                                                  double duration) {
    auto a = ui::BasicAnimation::make(keyPath, ui::AnimValue(from), ui::AnimValue(to), duration,
                                      ui::TimingFunction::linear());
    a->beginTime = begin;
    // Together with the forward fill this holds the end value, so a cast that has rolled out does
    // not jump back to the layer's own position.
    a->removedOnCompletion = false;
    a->fillMode = ui::FillMode::Forwards;
    a->autoreverses = false;
    return a;
}

// The logo's layer: standard attributes at H / 8, right-aligned in the inset bounds.
std::shared_ptr<ui::TextLayer> rightAlignedLayer(const VETextSegment& segment, const TitleGeometry& g) {
    return titleLayer(segment, segment.text(), standardAttributes(g.H / 8), ui::TextAlignment::Right,
                      g.insetBounds(), {g.W / 2, g.bottomLineY()});
}

}  // namespace vetitles

void VETextComposeState::background() {
    auto c = context();
    if (!c) return;
    const auto index = c->indexOfText;
    // Checked against the count and the vector, and for negative values, before the index is used
    // as an unsigned one.
    if (index >= c->countOfText || index < 0 || static_cast<std::size_t>(index) >= c->textSegments.size()) {
        setNextState(c->stateOfBeginVideo);
        return;
    }
    setNextState(c->stateOfComposeText);
    const std::shared_ptr<VEFilmSegment> segment = c->textSegments[static_cast<std::size_t>(index)];
    // Moved on before the layers are made, so a segment that is no `VETextSegment` is passed over
    // and not met again.
    c->indexOfText = index + 1;
    if (auto title = std::dynamic_pointer_cast<VETextSegment>(segment)) {
        // The run's own operation (the step's cancel flag): the block asks it
        // on the main queue, where the step may already serve a later run.
        const std::shared_ptr<dispatch::Operation> operation = backgroundOperation();
        auto cancelled = [operation] { return operation && operation->isCancelled(); };
        // Shared by the waiter and the block, because the block may still be queued when a
        // cancelled wait has ended.
        auto handover = std::make_shared<Handover>();
        {
            // Published before the wait starts, so `didCancel` can find it. A cancel that comes
            // earlier is caught by the first `cancelled` check in the wait.
            std::lock_guard lock(waitingMutex_);
            waiting_ = handover;
        }
        waitingBegan_.notify_all();
        // A block left in the queue does not keep the context alive.
        std::weak_ptr<VEMovieContext> weak = c;
        const bool made = runOnMainAndWait(
            [weak, title] {
                if (auto context = weak.lock()) generateTextLayerForSegment(*title, context->textLayer);
            },
            cancelled, handover);
        {
            std::lock_guard lock(waitingMutex_);
            waiting_.reset();
        }
        // Cancelled: the run stops here, and the chain does not go on.
        if (!made) return;
    }
    // The end of this segment in the track: start 4 s and duration 3 s give 7 s. The video step
    // fills up to it with blank picture if the video ends earlier.
    if (segment) c->textEndTime = segment->startTimeInTrack().add(segment->durationTime());
}

// Takes `waitingMutex_` first and the handover's mutex second, inside `wake`. `background` does
// not hold the two together, so the order cannot cross. While the block is making layers, this
// call waits for it to finish.
void VETextComposeState::didCancel() {
    std::lock_guard lock(waitingMutex_);
    if (waiting_) waiting_->wake();
}

bool VETextComposeState::isWaitingForMainQueue() const {
    std::lock_guard lock(waitingMutex_);
    return waiting_ != nullptr;
}

// True at once if a run is already waiting. A wait that begins and ends before this thread gets
// the lock again goes unnoticed.
bool VETextComposeState::waitUntilWaitingForMainQueue(double timeoutSeconds) const {
    std::unique_lock lock(waitingMutex_);
    return waitingBegan_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                  [this] { return waiting_ != nullptr; });
}

bool VETextComposeState::runOnMainAndWait(const std::function<void()>& make, const std::function<bool()>& cancelled,
                                          const std::shared_ptr<Handover>& handover) {
    auto h = handover ? handover : std::make_shared<Handover>();
    // Waiting here would block the very queue that has to run the block, so the work is done
    // directly after a single cancel check.
    if (dispatch::mainQueue()->isCurrent()) {
        if (cancelled && cancelled()) return false;
        if (make) make();
        return true;
    }
    dispatch::asyncMain([h, make, cancelled] {
        // Under the hand-over's lock: the waiter cannot give up half way through.
        std::lock_guard lock(h->mutex);
        // A late block stops here: if the waiter gave up and set `over`, the layers are not
        // touched when the main queue gets to the block. `make` runs with the mutex held, so it
        // must not call `wake` on this handover.
        if (h->over || (cancelled && cancelled())) return;
        if (make) make();
        h->made = true;
        h->changed.notify_all();
    });
    std::unique_lock lock(h->mutex);
    while (!h->made) {
        if (cancelled && cancelled()) break;
        // The mutex is released during the sleep, which lets the block in. The time limit matters
        // because a block that finds the run cancelled returns without a notification; the next
        // poll then ends the wait.
        h->changed.wait_for(lock, vetitles::kCancelPoll);
    }
    // Set with the mutex held, so the block has either finished or will see it. Layers finished
    // before the waiter looked count as made, even if a cancel came in meanwhile.
    h->over = true;
    return h->made;
}

void VETextComposeState::generateTextLayerForSegment(const VETextSegment& segment, LayerList& textLayer) {
    switch (segment.style()) {
        case 1: textLayer.push_back(generateSubtitleLayer(segment)); break;
        case 2: textLayer.push_back(generateTitleLayer(segment)); break;
        case 3: generateEchoLayer(segment, textLayer); break;
        case 4: textLayer.push_back(generateLogoLayer(segment)); break;
        case 5:
        case 6: generateGradientLayer(segment, textLayer); break;
        case 7: textLayer.push_back(generateCastLayer(segment)); break;
        case 8: textLayer.push_back(generateMarqueeLayer(segment)); break;
        default: break;
    }
}

std::shared_ptr<ui::TextLayer> VETextComposeState::generateSubtitleLayer(const VETextSegment& segment) {
    const auto g = vetitles::TitleGeometry::current();
    return vetitles::titleLayer(segment, segment.text(), vetitles::standardAttributes(g.H / 8),
                                ui::TextAlignment::Center, {0, 0, g.W, g.H / 8}, {g.W / 2, g.bottomLineY()});
}

std::shared_ptr<ui::TextLayer> VETextComposeState::generateTitleLayer(const VETextSegment& segment) {
    const auto g = vetitles::TitleGeometry::current();
    return vetitles::titleLayer(segment, segment.text(), vetitles::standardAttributes(g.H / 6),
                                ui::TextAlignment::Center, {0, 0, g.W, g.H / 6}, {g.W / 2, g.H / 2});
}

// A larger grey copy under a white one. At H = 720 the grey text is 120 high at y = 594 and the
// white one 90 high at y = 614; the white one also has the side margins, so the two are offset in
// both directions.
void VETextComposeState::generateEchoLayer(const VETextSegment& segment, LayerList& textLayer) {
    const auto g = vetitles::TitleGeometry::current();
    const auto echoAttributes =
        vetitles::attributes(vetitles::kLightFont, g.H / 6, ui::Color::gray(0.5), ui::Color::black());
    textLayer.push_back(vetitles::titleLayer(segment, segment.text(), echoAttributes, ui::TextAlignment::Left,
                                             {0, 0, g.W, g.H / 6}, {g.W / 2, g.H - 0.175 * g.H}));
    textLayer.push_back(vetitles::titleLayer(segment, segment.text(), vetitles::standardAttributes(g.H / 8),
                                             ui::TextAlignment::Left, g.insetBounds(), {g.W / 2, g.bottomLineY()}));
}

std::shared_ptr<ui::TextLayer> VETextComposeState::generateLogoLayer(const VETextSegment& segment) {
    return vetitles::rightAlignedLayer(segment, vetitles::TitleGeometry::current());
}

void VETextComposeState::generateGradientLayer(const VETextSegment& segment, LayerList& textLayer) {
    const auto g = vetitles::TitleGeometry::current();
    // Style 5 gives a black band with white text, style 6 a white band with black text; `1 - grey`
    // keeps the text opposite to the band.
    const double grey = segment.style() == 6 ? 1.0 : 0.0;
    auto band = ui::GradientLayer::make();
    band->setBounds({0, 0, g.W, g.H / 6});
    band->setPosition({g.W / 2, g.bottomLineY()});
    // Opaque at the left edge and clear at the right, along the horizontal line set by the two
    // points below.
    band->setColors({ui::Color::gray(grey, 1.0), ui::Color::gray(grey, 0.0)});
    band->setStartPoint({0, 0.5});
    band->setEndPoint({1.0, 0.5});
    vetitles::fade(*band, segment);
    // After the fade, which makes a title at 0 opaque: the band stays at 0.8.
    band->setOpacity(0.8);
    const auto textAttributes =
        vetitles::attributes(vetitles::kMediumFont, g.H / 8, ui::Color::gray(1 - grey), ui::Color::gray(grey, 0.8));
    textLayer.push_back(band);
    textLayer.push_back(vetitles::titleLayer(segment, segment.text(), textAttributes, ui::TextAlignment::Left,
                                             g.insetBounds(), {g.W / 2, g.bottomLineY()}));
}

std::shared_ptr<ui::TextLayer> VETextComposeState::generateCastLayer(const VETextSegment& segment) {
    const auto g = vetitles::TitleGeometry::current();
    const std::string shown = "CAST\n" + segment.text();
    const auto attrs = vetitles::standardAttributes(g.H / 8);
    // The whole text measured as one typeset line; each line takes its ascent and twice its descent.
    const ui::LineBounds line = ui::typographicBounds(ui::AttributedString(shown, attrs), *attrs.font);
    double lines = 1;
    for (char ch : shown) lines += ch == '\n' ? 1 : 0;
    // For the text "Ann\nBob" the heading makes three lines; with ascent 70 and descent 20 the
    // height is 3 * (70 + 40) = 330. The roll needs the same height to clear the frame at both
    // ends.
    const double height = lines * (line.ascent + 2 * line.descent);
    auto layer = vetitles::titleLayer(segment, shown, attrs, ui::TextAlignment::Center, {0, 0, g.W, height},
                                      {g.W / 2, g.H / 2});
    layer->setTruncationMode(ui::TextTruncation::Middle);
    generateAnimationOfFormBottomToTopForLayer(*layer, height, g.H, segment);
    return layer;
}

std::shared_ptr<ui::TextLayer> VETextComposeState::generateMarqueeLayer(const VETextSegment& segment) {
    const auto g = vetitles::TitleGeometry::current();
    auto layer = vetitles::rightAlignedLayer(segment, g);
    generateMarqueeAnimationForLayer(*layer, float(g.W), segment);
    return layer;
}

void VETextComposeState::generateMarqueeAnimationForLayer(ui::Layer& layer, float renderWidth,
                                                          const VETextSegment& segment) {
    const double w = renderWidth;
    // At a width of 1280 the position runs from 1920 to 640, where the layer is laid out anyway. A
    // title of 4 s slides for 3.5 s and rests for the last half second.
    auto a = vetitles::heldAnimation("position.x", w + w / 2, w / 2, segment.startTimeInTrack().seconds(),
                           segment.durationTime().seconds() - 0.5);
    layer.addAnimation(a, "marquee");
}

void VETextComposeState::generateAnimationOfFormBottomToTopForLayer(ui::Layer& layer, double drawHeight,
                                                                    double renderHeight, const VETextSegment& segment) {
    // With a frame of 720 and a text of 330 the position goes from 885 to -165, half the text's
    // height beyond each edge. The speed is constant, so a longer cast in the same duration rolls
    // faster.
    auto a = vetitles::heldAnimation("position.y", renderHeight + drawHeight / 2, -drawHeight / 2,
                           segment.startTimeInTrack().seconds(), segment.durationTime().seconds());
    ZYRLog("animation.duration:%f", a->duration);
    layer.addAnimation(a, "cast");
}
