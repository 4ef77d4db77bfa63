/*
 * Lays two opaque black bars over a clear view and places them again whenever the frame changes.
 */
#include "album/ZYRPlaybackMaskView.h"

#include "album/ZYRPlayBackModel.h"

ZYRPlaybackMaskView::ZYRPlaybackMaskView(const ui::Rect& frame) : ZYRView(frame) {
    setBackgroundColor(ui::Color::clear());
    setUserInteractionEnabled(false);
    topMaskView_ = std::make_shared<ui::View>();
    bottomMaskView_ = std::make_shared<ui::View>();
    for (const auto& bar : {topMaskView_, bottomMaskView_}) {
        bar->setBackgroundColor(ui::Color::black());
        bar->setOpaque(true);
        addSubview(bar);
    }
    // The base constructor took the frame without going through this class's setFrame, so the bars
    // need a first placing here.
    placeBars();
}

void ZYRPlaybackMaskView::setFrame(const ui::Rect& frame) {
    ZYRView::setFrame(frame);
    placeBars();
}

void ZYRPlaybackMaskView::placeBars() {
    if (!topMaskView_ || !bottomMaskView_) return;
    const double w = bounds().width(), h = bounds().height();
    const auto bar = ZYRPlayBackModel::maskBarHeight(w, h);
    // With no bar height both bars are hidden and their old frames remain, harmless until a later
    // size shows and places them again.
    topMaskView_->setHidden(!bar);
    bottomMaskView_->setHidden(!bar);
    if (!bar) return;
    topMaskView_->setFrame({0, 0, w, *bar});
    // For a 1024 by 768 view the 16:9 picture is 576 high, leaving 96 for each bar, so the lower
    // one starts at 672.
    bottomMaskView_->setFrame({0, h - *bar, w, *bar});
}
