/*
 * Declares the waiting overlay, which builds its indicator in code from either constructor instead
 * of taking it from a layout.
 */
#pragma once
// A half-transparent overlay with a spinning indicator; touches pass through.

#include <memory>

#include "ui/ActivityIndicatorView.h"
#include "ZYRWidget/ZYRView.h"

class ZYRWaitingView : public ZYRView {
public:
    ZYRWaitingView() { initView(); }
    explicit ZYRWaitingView(const ui::Rect& frame) : ZYRView(frame) { initView(); }
    std::string className() const override { return "ZYRWaitingView"; }
    void show();
    void close();
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }

private:
    // Must run once per view, since each call adds another indicator as a subview.
    void initView();
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicatorView_;
};
