#pragma once
// The comments side panel of a community work, which the album preview also
// places at its right edge. Its layout resource is the empty panel (a title
// and the empty-list text); the comment list and its request arrive with the
// community feed. Main thread.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"

namespace ui {
class Label;
}

inline constexpr const char* kZYRCommentViewControllerNibName = "ZYRCommentViewController";

class ZYRCommentViewController : public ZYRViewController {
public:
    // initWithNibName:bundle: with "ZYRCommentViewController" and the main bundle.
    ZYRCommentViewController() { initWithNibName(kZYRCommentViewControllerNibName); }
    std::string className() const override { return "ZYRCommentViewController"; }

    void registerOutlets(ui::OutletRegistry& registry) override;

    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::Label> emptyLabel() const { return emptyLabel_.lock(); }

private:
    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<ui::Label> emptyLabel_;
};
