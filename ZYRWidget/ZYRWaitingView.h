#pragma once
// A half-transparent overlay with a spinning indicator; touches pass through.

#include <memory>

#include "ui/ActivityIndicatorView.h"
#include "ZYRWidget/ZYRView.h"

class ZYRWaitingView : public ZYRView {
public:
    ZYRWaitingView() = default;
    explicit ZYRWaitingView(const ui::Rect& frame) : ZYRView(frame) {}
    static std::shared_ptr<ZYRWaitingView> create(const ui::Rect& frame = {});
    void initView();
    std::string className() const override { return "ZYRWaitingView"; }
    void show();
    void close();
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }

private:
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicatorView_;
};
