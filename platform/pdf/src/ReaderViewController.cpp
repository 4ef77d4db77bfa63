/*
 * Shows a document as one vertical column of page views in a scroll view and keeps drawn images
 * only for the few pages near the visible part. The views are built once, without page frames; the
 * first layout pass sets the frames, and until then no page is wanted. Scrolling and layout both
 * end in updatePages, which drops the images no longer wanted and asks the document for missing
 * ones. Each answer comes back through pageRendered, which checks it against the held_ entry
 * before showing it. boxes_, pageViews_ and the keys of held_ share the same zero-based page
 * index.
 */
#include "pdf/ReaderViewController.h"

#include <algorithm>
#include <cmath>

#include "fnd/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/ScrollView.h"
#include "ui/Strings.h"
#include "ui/View.h"

namespace pdf {

namespace {

constexpr double kCloseButtonWidth = 72;
// A page without a usable crop box keeps the place of an A4 one.
constexpr double kFallbackAspect = 842.0 / 595.0;

}  // namespace

// Passes scroll events on to the controller. It holds a bare reference, so the controller must be
// alive whenever the scroll view reports a scroll.
class ReaderViewController::ScrollWatcher : public ui::ScrollViewDelegate {
public:
    explicit ScrollWatcher(ReaderViewController& owner) : owner_(owner) {}
    void scrollViewDidScroll(ui::ScrollView&) override { owner_.updatePages(); }

private:
    ReaderViewController& owner_;
};

// A file that does not open gives a null document, which the other overload refuses, so both ways
// in share one set of checks.
std::shared_ptr<ReaderViewController> ReaderViewController::create(const std::string& path, std::string title) {
    return create(Document::open(path), std::move(title));
}

std::shared_ptr<ReaderViewController> ReaderViewController::create(DocumentPtr document, std::string title) {
    // The null test has to come first, since the other two call into the document. Callers must
    // expect nullptr for a locked or empty document.
    if (!document || document->isLocked() || document->pageCount() <= 0) return nullptr;
    return std::make_shared<ReaderViewController>(std::move(document), std::move(title));
}

ReaderViewController::ReaderViewController(DocumentPtr document, std::string title)
    : document_(std::move(document)), watcher_(std::make_shared<ScrollWatcher>(*this)) {
    setTitle(std::move(title));
    setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    // Reads the member, because the parameter of nearly the same name has already been moved from.
    const int pages = document_ ? document_->pageCount() : 0;
    for (int i = 0; i < pages; ++i) boxes_.push_back(document_->cropBox(i));
}

ReaderViewController::~ReaderViewController() = default;

void ReaderViewController::loadView() {
    auto root = std::make_shared<ui::View>(ui::Screen::main().bounds());
    root->setBackgroundColor(ui::Color(0.25, 0.25, 0.25, 1));
    const ui::Rect b = root->bounds();

    // The height is held at zero when the screen is no taller than the top bar, so the frame never
    // turns negative.
    scrollView_ = std::make_shared<ui::ScrollView>(
        ui::Rect{0, kTopBarHeight, b.size.width, std::max(0.0, b.size.height - kTopBarHeight)});
    scrollView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    scrollView_->setAlwaysBounceVertical(true);
    scrollView_->setAccessibilityIdentifier("pdf-reader-pages");
    scrollView_->setDelegate(watcher_);
    root->addSubview(scrollView_);
    // One view per crop box, in page order. They get no frame here, as that depends on the width
    // found in layoutPages; the white background stands for the page until its image arrives.
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        auto page = std::make_shared<ui::ImageView>();
        page->setBackgroundColor(ui::Color::white());
        // After a change of width the old image stays, stretched to the new frame, until the new
        // one is drawn.
        page->setContentMode(ui::ContentMode::ScaleToFill);
        page->setAccessibilityIdentifier("pdf-page-" + std::to_string(i + 1));
        scrollView_->addSubview(page);
        pageViews_.push_back(page);
    }

    topBar_ = std::make_shared<ui::View>(ui::Rect{0, 0, b.size.width, kTopBarHeight});
    topBar_->setAutoresizingMask(ui::FlexibleWidth);
    topBar_->setBackgroundColor(ui::Color(0, 0, 0, 0.85));
    root->addSubview(topBar_);
    // Inset by the button's width on both sides, not just the left, so that the centred title sits
    // in the middle of the bar: 400 points wide gives a label from 72 to 328.
    titleLabel_ = std::make_shared<ui::Label>(
        ui::Rect{kCloseButtonWidth, 0, std::max(0.0, b.size.width - 2 * kCloseButtonWidth), kTopBarHeight});
    titleLabel_->setAutoresizingMask(ui::FlexibleWidth);
    titleLabel_->setText(title());
    titleLabel_->setTextColor(ui::Color::white());
    titleLabel_->setFont(ui::Font::boldSystemFont(17));
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    topBar_->addSubview(titleLabel_);
    closeButton_ = std::make_shared<ui::Button>(ui::Rect{0, 0, kCloseButtonWidth, kTopBarHeight});
    closeButton_->setTitle(ui::localizedString("common_close"));
    closeButton_->setTitleColor(ui::Color::white());
    closeButton_->setAccessibilityIdentifier("pdf-reader-close");
    // Captures a bare this: a shared pointer would make a cycle, as the controller owns the button
    // and the button its action.
    closeButton_->addAction([this](ui::Control&, const ui::Event*) { closeAction(); }, ui::ControlEventTouchUpInside);
    topBar_->addSubview(closeButton_);
    setView(root);
}

void ReaderViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    layoutPages();
}

void ReaderViewController::closeAction() {
    ZYR_ASSERT_MAIN_THREAD();
    // The screen does not dismiss itself; that is left to the delegate, and without one a tap does
    // nothing.
    if (auto d = delegate()) d->readerDidClose(*this);
}

void ReaderViewController::layoutPages() {
    if (!scrollView_) return;
    const double width = scrollView_->bounds().size.width;
    // Page frames depend on the width alone. With the same width only the visible range can have
    // changed, so the frames stay and just the images are brought up to date.
    if (width == laidOutWidth_) {
        updatePages();
        return;
    }
    laidOutWidth_ = width;
    const double pageWidth = std::max(1.0, width - 2 * kPageSpacing);
    double y = kPageSpacing;
    for (std::size_t i = 0; i < pageViews_.size(); ++i) {
        const ui::Size box = boxes_[i].size;
        const double aspect = box.width > 0 && box.height > 0 ? box.height / box.width : kFallbackAspect;
        // Rounded to whole points: a 595 x 842 page laid out 300 wide is 424.5 high and becomes
        // 425.
        const double height = std::max(1.0, std::round(pageWidth * aspect));
        pageViews_[i]->setFrame({kPageSpacing, y, pageWidth, height});
        y += height + kPageSpacing;
    }
    // y already includes the gap below the last page, so the column ends with the same margin it
    // starts with.
    scrollView_->setContentSize({width, y});
    updatePages();
}

// Needs a valid index and a page that has its frame. A frame of 300 x 425 points at scale 2 asks
// for 600 x 850 pixels.
PixelSize ReaderViewController::pixelSizeOf(int page) const {
    const ui::Size s = pageViews_[static_cast<std::size_t>(page)]->frame().size;
    const double scale = ui::Screen::main().scale();
    return {static_cast<int>(std::lround(s.width * scale)), static_cast<int>(std::lround(s.height * scale))};
}

// Gives the pages in view and the one after them, in rising order and never more than
// kMaxHeldPages. With pages 2 and 3 in view it returns 2, 3 and 4; at the limit the later pages
// are left out.
std::vector<int> ReaderViewController::wantedPages() const {
    std::vector<int> wanted;
    if (!scrollView_ || laidOutWidth_ < 0) return wanted;
    const double top = scrollView_->contentOffset().y, bottom = top + scrollView_->bounds().size.height;
    for (std::size_t i = 0; i < pageViews_.size() && wanted.size() < kMaxHeldPages; ++i) {
        const ui::Rect f = pageViews_[i]->frame();
        const bool inView = f.origin.y < bottom && f.origin.y + f.size.height > top;
        // Also true for the second and later pages in view, which is why the loop ends only when
        // the page is next but not in view.
        const bool next = !wanted.empty() && wanted.back() == static_cast<int>(i) - 1;
        if (inView || next) wanted.push_back(static_cast<int>(i));
        if (!inView && next) break;  // the one after the last in view
    }
    return wanted;
}

// held_ has an entry from the moment a render is asked for, so only those whose view has an image
// count here.
std::vector<int> ReaderViewController::heldPages() const {
    std::vector<int> pages;
    for (const auto& entry : held_)
        if (pageViews_[static_cast<std::size_t>(entry.first)]->image()) pages.push_back(entry.first);
    return pages;
}

void ReaderViewController::updatePages() {
    ZYR_ASSERT_MAIN_THREAD();
    const std::vector<int> wanted = wantedPages();
    // Unwanted images go before new ones are asked for, which keeps the number of held pages
    // within the limit even after a long jump.
    for (auto it = held_.begin(); it != held_.end();) {
        if (std::find(wanted.begin(), wanted.end(), it->first) != wanted.end()) {
            ++it;
            continue;
        }
        pageViews_[static_cast<std::size_t>(it->first)]->setImage(nullptr);
        it = held_.erase(it);
    }
    // A render may finish after the screen is gone; the weak pointer neither keeps the controller
    // alive nor lets the callback reach a dead one.
    std::weak_ptr<ReaderViewController> weak = std::static_pointer_cast<ReaderViewController>(self());
    for (int page : wanted) {
        Held& held = held_[page];
        const PixelSize size = pixelSizeOf(page);
        // Skips a page already answered at this size or still being drawn at it. Without this
        // every scroll event would start another render.
        if (held.size == size || held.pending == size) continue;
        held.pending = size;
        const ui::Rect box = boxes_[static_cast<std::size_t>(page)];
        const Placement place = centredPlacement(box.size, size, false);
        document_->renderPageAsync(page, size, place.scale, place.offset, [weak, page, size](ui::ImagePtr image) {
            if (auto self = weak.lock()) self->pageRendered(page, size, std::move(image));
        });
    }
}

void ReaderViewController::pageRendered(int page, PixelSize size, ui::ImagePtr image) {
    auto it = held_.find(page);
    // A page that left and came back can have two renders of one size under way: the first answer
    // is taken and clears pending, the second stops here.
    if (it == held_.end() || !(it->second.pending == size)) return;  // scrolled away or laid out anew
    it->second.pending = {};
    it->second.size = size;  // a page poppler cannot draw stays blank, asked once
    if (!image) return;
    // The scale turns pixels back into points, so 600 x 850 pixels at scale 2 measure 300 x 425,
    // the size of the frame.
    pageViews_[static_cast<std::size_t>(page)]->setImage(image->withScale(ui::Screen::main().scale()));
}

}  // namespace pdf
