#include "editor/ZYRVEClipCollectionView.h"

#include <algorithm>
#include <cmath>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "fnd/Format.h"
#include "fnd/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

namespace {
constexpr double kInset = 4;
constexpr double kRemoveSize = 18;
const ui::Color kCellColor(0.12, 0.14, 0.16, 1);
const ui::Color kBorderColor(1, 1, 1, 0.3);
}  // namespace

struct ZYRVEClipCollectionView::Cell {
    std::shared_ptr<ui::View> view;
    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Label> lengthLabel;
    std::shared_ptr<ui::Button> removeButton;
    std::shared_ptr<ui::TapGestureRecognizer> tap;
};

ZYRVEClipCollectionView::ZYRVEClipCollectionView(const ui::Rect& frame) : ZYRView(frame) {}

void ZYRVEClipCollectionView::setupUI() {
    if (scrollView_) return;
    setBackgroundColor(ui::Color::clear());
    scrollView_ = std::make_shared<ui::ScrollView>(bounds());
    scrollView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setAlwaysBounceHorizontal(true);
    scrollView_->setBackgroundColor(ui::Color::clear());
    addSubview(scrollView_);
}

ui::Rect ZYRVEClipCollectionView::cellFrame(std::size_t index) const {
    const double h = std::max(0.0, bounds().height() - 2 * kInset);
    const double w = std::round(h * 16.0 / 9.0);
    return {kInset + static_cast<double>(index) * (w + kCellGap), kInset, w, h};
}

std::vector<std::shared_ptr<ui::View>> ZYRVEClipCollectionView::cells() const {
    std::vector<std::shared_ptr<ui::View>> out;
    for (const auto& c : cells_) out.push_back(c->view);
    return out;
}

std::shared_ptr<ui::Button> ZYRVEClipCollectionView::removeButtonOfCell(std::size_t index) const {
    return index < cells_.size() ? cells_[index]->removeButton : nullptr;
}

std::size_t ZYRVEClipCollectionView::indexOfCell(const ui::View* cell) const {
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i]->view.get() == cell) return i;
    return cells_.size();
}

void ZYRVEClipCollectionView::addClip(std::shared_ptr<ZYRVEClipModel> clip, bool animated, ui::Point fromPoint) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!clip) return;
    setupUI();
    auto cell = std::make_shared<Cell>();
    const ui::Rect target = cellFrame(cells_.size());
    cell->view = std::make_shared<ui::View>(target);
    cell->view->setBackgroundColor(kCellColor);
    cell->view->setClipsToBounds(true);
    cell->view->layer()->setCornerRadius(3);
    cell->view->layer()->setBorderWidth(1);
    cell->view->layer()->setBorderColor(kBorderColor);

    cell->imageView = std::make_shared<ui::ImageView>(ui::Rect(0, 0, target.width(), target.height()));
    cell->imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    cell->imageView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    if (!clip->thumbnails().empty() && clip->thumbnails().front()) cell->imageView->setImage(clip->thumbnails().front()->image());
    cell->view->addSubview(cell->imageView);

    cell->lengthLabel = std::make_shared<ui::Label>(ui::Rect(2, target.height() - 14, target.width() - 4, 12));
    cell->lengthLabel->setFont(ui::Font::named("AvantGardeCE-Book", 9));
    cell->lengthLabel->setTextColor(ui::Color::white());
    cell->lengthLabel->setTextAlignment(ui::TextAlignment::Right);
    cell->lengthLabel->setText(fnd::format("%.1fs", clip->duration()));
    cell->view->addSubview(cell->lengthLabel);

    cell->removeButton = std::make_shared<ui::Button>(ui::Rect(target.width() - kRemoveSize, 0, kRemoveSize, kRemoveSize));
    cell->removeButton->setImage(ui::Image::named("playback_clip_remove"));
    cell->removeButton->setBackgroundColor(ui::Color(0, 0, 0, 0.5));
    cell->removeButton->addTarget(this, "removeClip", [this](ui::Control& c, const ui::Event*) {
        removeClipAtIndex(indexOfCell(c.superviewPtr()));
    }, ui::ControlEventTouchUpInside);
    cell->view->addSubview(cell->removeButton);

    cell->tap = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer& g) {
        if (g.state() == ui::GestureState::Ended) selectClipAtIndex(indexOfCell(g.view()));
    });
    cell->view->addGestureRecognizer(cell->tap);

    scrollView_->addSubview(cell->view);
    cells_.push_back(cell);
    clips_.push_back(std::move(clip));
    scrollView_->setContentSize({cellFrame(cells_.size()).x(), bounds().height()});
    if (animated) {
        cell->view->setFrame({fromPoint.x, fromPoint.y, target.width(), target.height()});
        animateFrameTo(*cell->view, target, static_cast<float>(kAddSeconds));
    }
}

void ZYRVEClipCollectionView::placeCells(bool animated) {
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (animated) animateFrameTo(*cells_[i]->view, cellFrame(i), static_cast<float>(kRemoveSeconds));
        else cells_[i]->view->setFrame(cellFrame(i));
    }
    if (scrollView_) scrollView_->setContentSize({cellFrame(cells_.size()).x(), bounds().height()});
}

void ZYRVEClipCollectionView::selectClipAtIndex(std::size_t index) {
    ZYR_ASSERT_MAIN_THREAD();
    if (index >= clips_.size()) return;
    auto clip = clips_[index];
    if (auto d = delegate_.lock()) d->selectClip(*this, clip);
}

void ZYRVEClipCollectionView::removeClipAtIndex(std::size_t index) {
    ZYR_ASSERT_MAIN_THREAD();
    if (index >= cells_.size()) return;
    auto cell = cells_[index];
    auto clip = clips_[index];
    cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(index));
    clips_.erase(clips_.begin() + static_cast<std::ptrdiff_t>(index));
    cell->view->removeFromSuperview();
    placeCells(true);
    if (auto d = delegate_.lock()) d->removeClip(*this, clip);
}

void ZYRVEClipCollectionView::removeAllClip(bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    auto leaving = std::move(cells_);
    cells_.clear();
    clips_.clear();
    if (scrollView_) scrollView_->setContentSize({0, bounds().height()});
    for (const auto& cell : leaving) {
        if (!animated) {
            cell->view->removeFromSuperview();
            continue;
        }
        // The cell keeps itself until its fade ends.
        animateAlphaTo(*cell->view, 0, static_cast<float>(kRemoveSeconds), [cell](bool) { cell->view->removeFromSuperview(); });
    }
}
