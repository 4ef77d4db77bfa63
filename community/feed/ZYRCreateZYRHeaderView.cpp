/*
 * Runs a self-advancing picture carousel and the header that wraps it. New contents put the
 * carousel back on page 0 and restart its timer; each tick goes through showPage, which moves
 * current_ and fills the picture and both texts from it. A tap takes current_ and its picture to
 * the carousel's delegate, which is the header once setupMediaContentsWithImages has run, and the
 * header hands them to its own delegate. Both delegates are held weakly, so an event with no
 * listener left is dropped.
 */
#include "community/feed/ZYRCreateZYRHeaderView.h"

#include <algorithm>

#include "ui/Font.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

// ---------------------------------------------------------------- carousel

ZYRCreateZYRCoverFlowView::ZYRCreateZYRCoverFlowView(const ui::Rect& frame) : ui::View(frame) {
    setClipsToBounds(true);
    imageView_ = std::make_shared<ui::ImageView>();
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    addSubview(imageView_);
    nameLabel_ = std::make_shared<ui::Label>();
    nameLabel_->setFont(ui::Font::boldSystemFont(16));
    nameLabel_->setTextColor(ui::Color::white());
    addSubview(nameLabel_);
    descriptionLabel_ = std::make_shared<ui::Label>();
    descriptionLabel_->setFont(ui::Font::systemFont(12));
    descriptionLabel_->setTextColor(ui::Color::gray(0.85));
    addSubview(descriptionLabel_);
    auto tap = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { selectCurrentPage(); });
    addGestureRecognizer(tap);
}

ZYRCreateZYRCoverFlowView::~ZYRCreateZYRCoverFlowView() {
    if (timer_) timer_->invalidate();
}

void ZYRCreateZYRCoverFlowView::setPageAnimation(double seconds) {
    // Zero, a negative number and NaN all fail the test and fall back to 3.0 s, so the repeating
    // timer gets a positive interval.
    pageAnimation_ = seconds > 0 ? seconds : kZYRCreateZYRHeaderPageAnimationSeconds;
    restartTimer();
}

void ZYRCreateZYRCoverFlowView::setAutoPlay(bool on) {
    autoPlay_ = on;
    restartTimer();
}

void ZYRCreateZYRCoverFlowView::setContents(std::vector<ui::ImagePtr> images, std::vector<std::string> names,
                                            std::vector<std::string> descriptions) {
    images_ = std::move(images);
    names_ = std::move(names);
    descriptions_ = std::move(descriptions);
    current_ = 0;
    // Shown before the timer restarts, so page 0 gets a whole interval. The delegate hears of page
    // 0 here too, even when the list is empty.
    showPage(0);
    restartTimer();
}

void ZYRCreateZYRCoverFlowView::restartTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    // One picture has nowhere to advance to. The test also keeps the modulo in the timer's block
    // from dividing by zero; with 3 pictures it takes page 2 back to 0.
    if (!autoPlay_ || images_.size() < 2) return;
    // The view owns the timer and ends it when it goes (main thread).
    timer_ = fnd::Timer::scheduled(pageAnimation_, true, [this](fnd::Timer&) { showPage((current_ + 1) % pageCount()); });
}

void ZYRCreateZYRCoverFlowView::showPage(int index) {
    // An empty list is handled apart because std::clamp needs its upper bound, here -1, not to lie
    // below the lower one.
    current_ = images_.empty() ? 0 : std::clamp(index, 0, pageCount() - 1);
    const auto at = static_cast<std::size_t>(current_);
    imageView_->setImage(at < images_.size() ? images_[at] : nullptr);
    // Names and descriptions are matched to pictures by index and may be shorter than the list; a
    // page without one gets an empty text, which clears the previous page's.
    nameLabel_->setText(at < names_.size() ? names_[at] : std::string());
    descriptionLabel_->setText(at < descriptions_.size() ? descriptions_[at] : std::string());
    if (auto d = delegate_.lock()) d->coverFlowDidScrollToPageAtIndex(*this, current_);
}

void ZYRCreateZYRCoverFlowView::selectCurrentPage() {
    if (images_.empty()) return;
    if (auto d = delegate_.lock()) d->coverFlowDidSelectPageAtIndex(*this, current_, images_[static_cast<std::size_t>(current_)]);
}

void ZYRCreateZYRCoverFlowView::layoutSubviews() {
    ui::View::layoutSubviews();
    const ui::Rect b = bounds();
    imageView_->setFrame(b);
    // Laid out from the bottom edge: in a view 200 high the name takes y 156 to 176 and the
    // description 176 to 192. The width stops at 0 in a view narrower than the two 12-point
    // margins.
    nameLabel_->setFrame({12, b.height() - 44, std::max(0.0, b.width() - 24), 20});
    descriptionLabel_->setFrame({12, b.height() - 24, std::max(0.0, b.width() - 24), 16});
}

// ---------------------------------------------------------------- header

ZYRCreateZYRHeaderView::ZYRCreateZYRHeaderView() {
    coverFlowView_ = std::make_shared<ZYRCreateZYRCoverFlowView>();
    coverFlowView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    addSubview(coverFlowView_);
}

void ZYRCreateZYRHeaderView::setupMediaContentsWithImages(std::vector<ui::ImagePtr> images,
                                                          std::vector<std::string> photoNames,
                                                          std::vector<std::string> photoDescription) {
    // shared_from_this needs a header already owned by a shared_ptr, so this cannot move into the
    // constructor.
    coverFlowView_->setDelegate(std::static_pointer_cast<ZYRCreateZYRHeaderView>(shared_from_this()));
    coverFlowView_->setPageAnimation(kZYRCreateZYRHeaderPageAnimationSeconds);
    coverFlowView_->setAutoPlay(true);
    coverFlowView_->setFrame(bounds());
    coverFlowView_->setContents(std::move(images), std::move(photoNames), std::move(photoDescription));
}

// Swaps the contents alone: the empty lists clear the names and descriptions, while the delegate,
// interval and auto-play stay as they were.
void ZYRCreateZYRHeaderView::setupCoverFlowContentViewArrayWithImages(std::vector<ui::ImagePtr> images) {
    coverFlowView_->setContents(std::move(images), {}, {});
}

void ZYRCreateZYRHeaderView::coverFlowDidSelectPageAtIndex(ZYRCreateZYRCoverFlowView&, int index,
                                                           const ui::ImagePtr& image) {
    if (auto d = delegate_.lock()) d->zyrCreateZYRHeaderView(*this, index, image);
}
