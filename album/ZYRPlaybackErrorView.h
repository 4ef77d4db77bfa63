#pragma once
// What replaces the playback controls when the card is missing, broken or empty.

#include <memory>

#include "ZYRWidget/ZYRView.h"

namespace ui {
class Label;
}

class ZYRPlaybackErrorView : public ZYRView {
public:
    std::string className() const override { return "ZYRPlaybackErrorView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    int errorType() const { return errorType_; }
    // 0 no card, 1 broken card, 2 empty card; other types are stored only.
    void setErrorType(int type);
    std::shared_ptr<ui::Label> errorLabel() const { return errorLabel_.lock(); }

private:
    int errorType_ = -1;
    std::weak_ptr<ui::Label> errorLabel_;
};
