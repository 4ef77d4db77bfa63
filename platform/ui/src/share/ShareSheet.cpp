/*
 * Turns a sheet's items and activities into an offer, hands it to the process's backend and
 * carries the answer back. Both ways of presenting fill in the presentation and meet in show(),
 * which adds the items and the types of the activities that accept them. The backend answers
 * through finish(), which runs the chosen activity and then the completion; an answer counts only
 * while the sheet is presented. Until another backend is set, a recording one writes the offer's
 * images and text to files and answers none.
 */
#include "ui/ShareSheet.h"

#include <algorithm>
#include <mutex>

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Data.h"
#include "fnd/Files.h"
#include "fnd/Singleton.h"
#include "ui/LayoutResource.h"
#include "ui/Screen.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace ui {

namespace {

// One backend for the process; a singleton reset (tests) drops it with its records.
std::shared_ptr<ShareSheetBackend>& backendSlot() {
    static std::shared_ptr<ShareSheetBackend> slot;
    static std::once_flag hook;
    // Registered once per process. After a reset the slot is empty, and the next backend() call
    // fills it with a new recording backend.
    std::call_once(hook, [] { fnd::SingletonRegistry::instance().addResetHook([] { slot.reset(); }); });
    return slot;
}

// A view that is null or in no window gets the main screen's bounds, so the popover still has an
// area to be clamped into.
Rect windowBounds(const View* view) {
    if (view && view->window()) return view->window()->bounds();
    return Screen::main().bounds();
}

// The popover's frame beside `source` for one direction, before clamping.
Rect besideSource(const Rect& source, Size size, unsigned direction) {
    // The direction is where the arrow points, so the popover lies on the opposite side of the
    // source. Up with a source from y 100 to 120 puts the frame's top at 120 plus the arrow's
    // length, centred on the source's midX.
    const double a = ShareSheet::kPopoverArrowLength;
    switch (direction) {
        case PopoverArrowDirectionUp: return {source.midX() - size.width / 2, source.maxY() + a, size.width, size.height};
        case PopoverArrowDirectionDown:
            return {source.midX() - size.width / 2, source.minY() - a - size.height, size.width, size.height};
        case PopoverArrowDirectionLeft: return {source.maxX() + a, source.midY() - size.height / 2, size.width, size.height};
        default: return {source.minX() - a - size.width, source.midY() - size.height / 2, size.width, size.height};
    }
}

// Slides the frame along the arrow's side into the bounds (the arrow stays at the source).
Rect clampedInto(Rect frame, const Rect& bounds) {
    // std::clamp needs its upper limit not below the lower one, hence the inner max. A frame 400
    // wide in bounds 0 to 320 would give an upper limit of -80; it becomes 0, so the frame starts
    // at the left edge and runs past the right one.
    frame.origin.x = std::clamp(frame.origin.x, bounds.minX(), std::max(bounds.minX(), bounds.maxX() - frame.width()));
    frame.origin.y = std::clamp(frame.origin.y, bounds.minY(), std::max(bounds.minY(), bounds.maxY() - frame.height()));
    return frame;
}

}  // namespace

// ---------------------------------------------------------------- the recording backend

void RecordingShareSheetBackend::present(ShareSheet& sheet, const ShareOffer& offer) {
    // Recorded before the answer, so a completion run by finish() already finds this offer among
    // the records.
    record(offer);
    sheet.finish(std::nullopt);  // nobody to choose here
}

void RecordingShareSheetBackend::record(const ShareOffer& offer) {
    // The running count names the files. clear() leaves it alone, so later offers of this backend
    // do not reuse earlier names.
    const std::size_t n = ++count_;
    const std::string folder = fnd::files::join(fnd::container::tmpPath(), "shared");
    if (!fnd::files::createDirectories(folder)) fnd::consoleLog("share: cannot make %@", folder);
    std::string text;
    std::size_t images = 0;
    // An item may carry both text and an image. Texts are gathered into one file for the offer,
    // images get one file each. The image number goes up before the write, so a failed second
    // image of three leaves files 1 and 3.
    for (const auto& item : offer.items) {
        if (item.text) text += *item.text + "\n";
        if (!item.image) continue;
        const std::string path = fnd::files::join(folder, fnd::format("shared-%u-%u.png", n, ++images));
        if (item.image->writePng(path)) savedFiles_.push_back(path);
        else fnd::consoleLog("share: the image could not be written to %@", path);
    }
    if (!text.empty()) {
        const std::string path = fnd::files::join(folder, fnd::format("shared-%u.txt", n));
        if (fnd::files::writeAtomically(path, fnd::Data::fromString(text).view())) savedFiles_.push_back(path);
        else fnd::consoleLog("share: the text could not be written to %@", path);
    }
    offers_.push_back(offer);
    if (offers_.size() > kKeptOffers) offers_.erase(offers_.begin());
    // Only the paths are dropped, oldest first; the files stay on disk. This limit is separate
    // from the one on offers, so one offer with many images can push out the paths of offers still
    // kept.
    if (savedFiles_.size() > 4 * kKeptOffers) savedFiles_.erase(savedFiles_.begin(), savedFiles_.end() - 4 * kKeptOffers);
}

void RecordingShareSheetBackend::clear() {
    offers_.clear();
    savedFiles_.clear();
}

// ---------------------------------------------------------------- the sheet

ShareSheet::ShareSheet(std::vector<ShareItem> items, std::vector<std::shared_ptr<ShareActivity>> activities)
    : items_(std::move(items)), activities_(std::move(activities)) {}

// With two activities of one type the first wins, as it does in finish().
std::shared_ptr<ShareActivity> ShareSheet::activityOfType(const std::string& type) const {
    for (const auto& a : activities_)
        if (a && a->activityType() == type) return a;
    return nullptr;
}

// Setting null brings the recording backend back at the next backend() call.
void ShareSheet::setBackend(std::shared_ptr<ShareSheetBackend> backend) { backendSlot() = std::move(backend); }

std::shared_ptr<ShareSheetBackend> ShareSheet::backend() {
    auto& slot = backendSlot();
    if (!slot) slot = std::make_shared<RecordingShareSheetBackend>();
    return slot;
}

// Null when the backend in place is not a recording one. With none set, this call creates it.
std::shared_ptr<RecordingShareSheetBackend> ShareSheet::recordingBackend() {
    return std::dynamic_pointer_cast<RecordingShareSheetBackend>(backend());
}

void ShareSheet::present(ViewController& from, bool animated) {
    ShareOffer offer;
    offer.presentation.animated = animated;
    offer.presentation.presenterClass = from.className();
    show(std::move(offer));
}

void ShareSheet::presentPopover(ViewController& from, const Rect& rect, const View& view, unsigned arrowDirections,
                                bool animated) {
    // Off the iPad there is no popover, and the rectangle, view and arrow directions are not used.
    if (LayoutResource::currentScreenType() != ScreenType::IPad) {
        present(from, animated);
        return;
    }
    ShareOffer offer;
    SharePresentation& p = offer.presentation;
    p.popover = true;
    p.animated = animated;
    p.presenterClass = from.className();
    // Bits outside the known directions are masked off; if nothing is left, every direction is
    // permitted.
    p.permittedArrowDirections = (arrowDirections & PopoverArrowDirectionAny) ? arrowDirections & PopoverArrowDirectionAny
                                                                              : PopoverArrowDirectionAny;
    // A null target converts to window coordinates, the same space as windowBounds().
    p.sourceRectInWindow = view.convertRectTo(rect, nullptr);
    p.popoverFrame = popoverFrame(p.sourceRectInWindow, kPopoverSize, windowBounds(&view), p.permittedArrowDirections,
                                  &p.arrowDirection);
    show(std::move(offer));
}

// Tries the permitted directions in kOrder and takes the first whose frame fits along the arrow's
// axis. With bounds 0 to 768 high, a source from y 60 to 80, a popover 300 high and an arrow of
// 10, Down would start at -250 and fails; Up spans 90 to 390 and is taken.
Rect ShareSheet::popoverFrame(const Rect& source, Size size, const Rect& bounds, unsigned permitted,
                              unsigned* direction) {
    static constexpr unsigned kOrder[] = {PopoverArrowDirectionDown, PopoverArrowDirectionUp,
                                          PopoverArrowDirectionRight, PopoverArrowDirectionLeft};
    if (!(permitted & PopoverArrowDirectionAny)) permitted = PopoverArrowDirectionAny;
    unsigned first = 0;
    for (unsigned d : kOrder) {
        if (!(permitted & d)) continue;
        if (!first) first = d;
        Rect frame = besideSource(source, size, d);
        // Only the side away from the arrow may not leave the bounds; the other axis slides.
        const bool vertical = d == PopoverArrowDirectionUp || d == PopoverArrowDirectionDown;
        const bool fits = vertical ? frame.minY() >= bounds.minY() && frame.maxY() <= bounds.maxY()
                                   : frame.minX() >= bounds.minX() && frame.maxX() <= bounds.maxX();
        if (fits) {
            if (direction) *direction = d;
            return clampedInto(frame, bounds);
        }
    }
    // No side has room: the first permitted one is used, and clamping may push the frame over the
    // source.
    if (direction) *direction = first;
    return clampedInto(besideSource(source, size, first), bounds);
}

void ShareSheet::show(ShareOffer offer) {
    if (presented_) {
        fnd::consoleLog("share: the sheet is already shown");
        return;
    }
    offer.items = items_;
    // Activities that are null or refuse the items are left out. The others are prepared before
    // the backend sees the offer, whether or not they are chosen later.
    for (const auto& a : activities_) {
        if (!a || !a->canPerformWithItems(items_)) continue;
        a->prepareWithItems(items_);
        offer.activityTypes.push_back(a->activityType());
    }
    // Must be set before the backend is called: finish() ignores an answer while this is false,
    // and a backend may answer from inside present().
    presented_ = true;
    auto keep = shared_from_this();  // the backend may answer at once
    backend()->present(*this, offer);
}

void ShareSheet::finish(const std::optional<std::string>& activityType) {
    if (!presented_) return;
    // Cleared before any callback, so the activity or the completion may present the sheet again,
    // and a second answer to the same offer does nothing.
    presented_ = false;
    // A callback may release the last outside owner; this keeps the members alive until the end.
    auto keep = shared_from_this();
    if (activityType) {
        for (const auto& a : activities_)
            if (a && a->activityType() == *activityType) {
                a->performActivity();
                break;
            }
    }
    // The flag only says that a type was given: a type matching no activity performs nothing and
    // still reports true.
    if (completion_) completion_(activityType, activityType.has_value());
}

}  // namespace ui
