#pragma once
// An image view dragged by one finger: it follows by a layer translation
// (the frame stays), snaps back on release, and the delegate hears where its
// origin would have landed.

#include <memory>

#include "ui/Gestures.h"
#include "ZYRWidget/ZYRImageView.h"

class ZYRDragView;

class ZYRDragViewDelegate {
public:
    virtual ~ZYRDragViewDelegate() = default;
    virtual void didDragViewDrapUpInPoint(ZYRDragView& view, ui::Point point) { (void)view; (void)point; }
    virtual void didDragViewDropDownInPoint(ZYRDragView& view, ui::Point point) { (void)view; (void)point; }
};

class ZYRDragView : public ZYRImageView {
public:
    ZYRDragView() : ZYRDragView(ui::Rect()) {}
    explicit ZYRDragView(const ui::Rect& frame);
    std::string className() const override { return "ZYRDragView"; }
    void initGesture();
    void dragAction(ui::PanGestureRecognizer& g);
    bool pointInside(ui::Point p, const ui::Event* event) const override;
    std::shared_ptr<ZYRDragViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRDragViewDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<ui::PanGestureRecognizer>& dragGesture() const { return dragGesture_; }
    void setDragGesture(std::shared_ptr<ui::PanGestureRecognizer> g) { dragGesture_ = std::move(g); }

private:
    std::shared_ptr<ui::PanGestureRecognizer> dragGesture_;
    std::weak_ptr<ZYRDragViewDelegate> delegate_;
};
