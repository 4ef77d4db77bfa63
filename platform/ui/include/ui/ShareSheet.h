#pragma once
// The share sheet: items (texts and images) and custom activities offered to
// the pilot, presented modally from a controller or, on the pad, as a popover
// from a rectangle of a view with the arrow directions it may point in. A
// backend shows the offer; the default one records it (tests read the
// records) and saves its texts and images under the container's
// "tmp/shared/" (a desktop run has no system sheet), then answers that
// nothing was chosen. The on-screen one (the application's) records the same
// and shows the custom activities as a panel over the key window, one button
// each and "Cancel", whose tap chooses. A chosen activity, or none, reaches
// the completion once.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Geometry.h"
#include "ui/Image.h"

namespace ui {

class View;
class ViewController;

// One thing to share.
struct ShareItem {
    std::optional<std::string> text;
    ImagePtr image;
    // A file or photo-library URL (the image is then its placeholder).
    std::optional<std::string> url;
    static ShareItem ofText(std::string t) { return ShareItem{std::move(t), nullptr, std::nullopt}; }
    static ShareItem ofImage(ImagePtr i) { return ShareItem{std::nullopt, std::move(i), std::nullopt}; }
    static ShareItem ofURL(std::string u, ImagePtr placeholder = nullptr) {
        return ShareItem{std::nullopt, std::move(placeholder), std::move(u)};
    }
};

// An activity of the application's own beside the system's.
class ShareActivity {
public:
    virtual ~ShareActivity() = default;
    virtual std::string activityType() const = 0;
    virtual std::string activityTitle() const = 0;
    virtual ImagePtr activityImage() const { return nullptr; }
    virtual bool canPerformWithItems(const std::vector<ShareItem>& items) const {
        (void)items;
        return true;
    }
    virtual void prepareWithItems(const std::vector<ShareItem>& items) { (void)items; }
    // Does the work; the sheet's completion follows with this activity's type.
    virtual void performActivity() = 0;
};

// Where a popover's arrow may point (a mask); the arrow points at the rectangle.
enum PopoverArrowDirection : unsigned {
    PopoverArrowDirectionUp = 1u << 0,     // the popover below the rectangle
    PopoverArrowDirectionDown = 1u << 1,   // above it
    PopoverArrowDirectionLeft = 1u << 2,   // to its right
    PopoverArrowDirectionRight = 1u << 3,  // to its left
    PopoverArrowDirectionAny = 15u,
};

// How an offer is shown.
struct SharePresentation {
    bool popover = false;  // else modal, full screen
    bool animated = false;
    std::string presenterClass;  // the presenting controller's class name
    // Popover only: the rectangle in window points, the directions allowed,
    // the one taken and the popover's frame in window points (inside the window).
    Rect sourceRectInWindow;
    unsigned permittedArrowDirections = 0;
    unsigned arrowDirection = 0;
    Rect popoverFrame;
};

// What the sheet offered.
struct ShareOffer {
    std::vector<ShareItem> items;
    std::vector<std::string> activityTypes;  // the custom activities that can perform with the items
    SharePresentation presentation;
};

class ShareSheet;

class ShareSheetBackend {
public:
    virtual ~ShareSheetBackend() = default;
    // Shows the offer; the answer comes through sheet.finish() (at once or later).
    virtual void present(ShareSheet& sheet, const ShareOffer& offer) = 0;
};

// The default backend: keeps the last offers and saves each offer's texts
// ("shared-N.txt") and images ("shared-N-K.png") under tmp/shared/.
class RecordingShareSheetBackend : public ShareSheetBackend {
public:
    static constexpr std::size_t kKeptOffers = 16;  // older records are dropped
    void present(ShareSheet& sheet, const ShareOffer& offer) override;
    const std::vector<ShareOffer>& offers() const { return offers_; }
    // Files written for the offers, in order.
    const std::vector<std::string>& savedFiles() const { return savedFiles_; }
    void clear();

protected:
    // Keeps the offer and saves its items.
    void record(const ShareOffer& offer);

private:
    std::vector<ShareOffer> offers_;
    std::vector<std::string> savedFiles_;
    std::size_t count_ = 0;
};

// The application's backend: records as the default one does, then shows the
// offer's custom activities over the key window as an action sheet: one
// button per activity (its title as the text and the accessibility
// identifier, its image when it has one) and "Cancel" last. A tap removes
// the panel and answers: the activity's type, or none for "Cancel" or a tap
// outside. Without a window it answers none at once. A newer offer closes
// the one shown (answered none).
class OnScreenShareSheetBackend final : public RecordingShareSheetBackend {
public:
    OnScreenShareSheetBackend();
    ~OnScreenShareSheetBackend() override;
    void present(ShareSheet& sheet, const ShareOffer& offer) override;
    // The panel shown, or null (tests).
    std::shared_ptr<View> shownPanel() const;

private:
    class Panel;
    std::shared_ptr<Panel> shown_;
};

class ShareSheet : public std::enable_shared_from_this<ShareSheet> {
public:
    // activityType: the chosen activity's type, none when the pilot closed the sheet.
    using Completion = std::function<void(const std::optional<std::string>& activityType, bool completed)>;

    ShareSheet(std::vector<ShareItem> items, std::vector<std::shared_ptr<ShareActivity>> activities = {});
    void setCompletion(Completion c) { completion_ = std::move(c); }
    const std::vector<ShareItem>& items() const { return items_; }
    // The custom activity of that type, or null.
    std::shared_ptr<ShareActivity> activityOfType(const std::string& type) const;

    // Modal over `from`.
    void present(ViewController& from, bool animated);
    // On the pad a popover pointing at `rect` (in `view`'s points) with one of
    // `arrowDirections` (none allowed: any); elsewhere as present().
    void presentPopover(ViewController& from, const Rect& rect, const View& view, unsigned arrowDirections,
                        bool animated);
    bool isPresented() const { return presented_; }

    // The backend's answer: a custom activity of that type performs (another
    // type is a system activity the backend did); none: the sheet was closed.
    // The completion runs once per presentation.
    void finish(const std::optional<std::string>& activityType);

    // The backend of every sheet (the recording one unless set); null restores it.
    static void setBackend(std::shared_ptr<ShareSheetBackend> backend);
    static std::shared_ptr<ShareSheetBackend> backend();
    // The recording backend in use, or null when another was set.
    static std::shared_ptr<RecordingShareSheetBackend> recordingBackend();

    // Where a popover of `size` goes beside `source` within `bounds`, for the
    // first permitted direction that fits (Down, Up, Right, Left); `direction`
    // receives it. A popover that fits nowhere takes the first permitted
    // direction, clamped into the bounds.
    static Rect popoverFrame(const Rect& source, Size size, const Rect& bounds, unsigned permitted,
                             unsigned* direction);
    static constexpr Size kPopoverSize{320, 240};
    static constexpr double kPopoverArrowLength = 13;

private:
    void show(ShareOffer offer);
    std::vector<ShareItem> items_;
    std::vector<std::shared_ptr<ShareActivity>> activities_;
    Completion completion_;
    bool presented_ = false;
};

}  // namespace ui
