/*
 * Lays three image views in a row or a column so that the two ends keep their length and the
 * middle takes the rest. The factories make the slices with initSlices(), size the view from its
 * images or the given frame, and call setIsHorizontal(), which runs the first layout. From then on
 * setFrame() leads to layoutSlices(), and setMiddleWidth() turns a wanted middle length into a
 * frame for the whole view.
 */
#include "ZYRWidget/ZYRStretchView.h"

void ZYRStretchView::initSlices(ui::ImagePtr first, ui::ImagePtr middle, ui::ImagePtr second) {
    middleView_ = std::make_shared<ZYRImageView>(middle);
    leftView_ = std::make_shared<ZYRImageView>(first);
    rightView_ = std::make_shared<ZYRImageView>(second);
    // Added first so that both caps lie above the middle.
    addSubview(middleView_);
    addSubview(leftView_);
    addSubview(rightView_);
    // layoutSlices() places the slices itself; automatic resizing would change the cap lengths it
    // reads back.
    setAutoresizesSubviews(false);
}

std::shared_ptr<ZYRStretchView> ZYRStretchView::create(const ui::Rect& frame) {
    auto v = std::make_shared<ZYRStretchView>(frame);
    v->initSlices(nullptr, nullptr, nullptr);
    v->setIsHorizontal(true);
    return v;
}

std::shared_ptr<ZYRStretchView> ZYRStretchView::initWithLeftImage(ui::ImagePtr l, ui::ImagePtr m, ui::ImagePtr r) {
    auto v = std::make_shared<ZYRStretchView>();
    // The sizes are read before the pointers are moved away below; a missing image counts as an
    // empty size.
    ui::Size ls = l ? l->size() : ui::Size(), ms = m ? m->size() : ui::Size(), rs = r ? r->size() : ui::Size();
    v->initSlices(std::move(l), std::move(m), std::move(r));
    v->ZYRView::setFrame({v->frame().origin, {ls.width + ms.width + rs.width, ms.height}});
    v->setIsHorizontal(true);
    return v;
}

std::shared_ptr<ZYRStretchView> ZYRStretchView::initWithTopImage(ui::ImagePtr t, ui::ImagePtr m, ui::ImagePtr b) {
    auto v = std::make_shared<ZYRStretchView>();
    ui::Size ts = t ? t->size() : ui::Size(), ms = m ? m->size() : ui::Size(), bs = b ? b->size() : ui::Size();
    v->initSlices(std::move(t), std::move(m), std::move(b));
    // The base setFrame() sets the size without a layout. isHorizontal_ is still true here, and a
    // layout as a row would stretch both caps to the full height and lose their own heights.
    v->ZYRView::setFrame({v->frame().origin, {ms.width, ts.height + ms.height + bs.height}});
    v->setIsHorizontal(false);
    return v;
}

void ZYRStretchView::setIsHorizontal(bool h) {
    isHorizontal_ = h;
    // Sets the same frame again just to lay the slices out along the chosen axis.
    setFrame(frame());
}

void ZYRStretchView::setFrame(const ui::Rect& f) {
    ZYRView::setFrame(f);
    if (leftView_) layoutSlices(f.size);
}

void ZYRStretchView::layoutSlices(const ui::Size& size) {
    double W = size.width, H = size.height;
    ui::Rect mf = middleView_->frame(), lf = leftView_->frame(), rf = rightView_->frame();
    if (isHorizontal_) {
        double lw = lf.width(), rw = rf.width();
        // With W = 100 and caps of 20 and 30 the middle gets 50, its centre is 45 and the right
        // cap's centre is 20 + 50 + 15 = 85. With W = 40 the middle is 0 and the caps keep their
        // widths, so the right one reaches to 50.
        double m = W <= lw + rw ? 0 : W - lw - rw;
        middleView_->setFrame({mf.x(), mf.y(), m, H});
        middleView_->setCenter({lw + m / 2, middleView_->center().y});
        leftView_->setFrame({lf.x(), lf.y(), lw, H});
        rightView_->setFrame({rf.x(), rf.y(), rw, H});
        rightView_->setCenter({lw + m + rw / 2, H / 2});
    } else {
        double th = lf.height(), bh = rf.height();
        double m = H <= th + bh ? 0 : H - th - bh;
        middleView_->setFrame({mf.x(), mf.y(), W, m});
        middleView_->setCenter({middleView_->center().x, th + m / 2});
        leftView_->setFrame({lf.x(), lf.y(), W, th});
        rightView_->setFrame({rf.x(), rf.y(), W, bh});
        rightView_->setCenter({W / 2, th + m + bh / 2});
    }
}

void ZYRStretchView::setMiddleWidth(float width, float duration, unsigned options, unsigned direction,
                                    unsigned capOption) {
    if (!leftView_) return;
    ui::Rect f = frame();
    ui::Rect target;
    if (isHorizontal_) {
        double T = width + leftView_->frame().width() + rightView_->frame().width();
        // For x = 50, width 100 and T = 140: direction 0 gives x = 30 and keeps the centre at 100,
        // direction 1 gives x = 10 and keeps the right edge at 150, and other values leave x at
        // 50.
        double x = direction == 0 ? f.x() - (T - f.width()) / 2 : direction == 1 ? f.x() - (T - f.width()) : f.x();
        target = {x, f.y(), T, f.height()};
    } else {
        double T = width + leftView_->frame().height() + rightView_->frame().height();
        double y = direction == 0 ? f.y() - (T - f.height()) / 2 : direction == 1 ? f.y() - (T - f.height()) : f.y();
        target = {f.x(), y, f.width(), T};
    }
    auto apply = [this, target, capOption] {
        setFrame(target);
        // A cap whose bit is clear becomes opaque again, so an earlier capOption does not linger.
        leftView_->setAlpha((capOption & 1u) ? 0 : 1);
        rightView_->setAlpha((capOption & 2u) ? 0 : 1);
    };
    // Without a positive duration the frame is final on return, which callers that centre
    // something on this view can rely on.
    if (duration > 0) ui::View::animate(duration, 0, options, apply, [](bool) {});
    else apply();
}

void ZYRStretchView::setMiddleWidth(float width, double duration) {
    setMiddleWidth(width, static_cast<float>(duration), 0, 0, 0);
}

void ZYRStretchView::setMiddleWidth(float width, float duration, unsigned, unsigned direction) {
    setMiddleWidth(width, duration, 0, direction, 0);
}
