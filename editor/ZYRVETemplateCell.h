#pragma once
// One card of the template strip: the template's cover and name, or the
// none card (its own picture and name on grey), with a frame in the
// editor's highlight colour that fades in while the card is selected.
// Loaded from its layout. Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ui/Color.h"

class ZYRVETemplateModel;
namespace ui {
class ImageView;
class Label;
}  // namespace ui

class ZYRVETemplateCell : public ZYRView {
public:
    static constexpr double kFadeSeconds = 0.3;
    static constexpr double kFrameRadius = 5;
    static constexpr double kFrameWidth = 2;
    static constexpr ui::Color kHighlightColor{1.0, 0.945, 0.231, 1.0};
    // The none card's ground, 91, 90, 90 of 255.
    static constexpr ui::Color kNoneColor{91 / 255.0, 90 / 255.0, 90 / 255.0, 1.0};

    std::string className() const override { return "ZYRVETemplateCell"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    // A template's cover and name; nil: the none card.
    void updateWithModel(std::shared_ptr<ZYRVETemplateModel> model);
    const std::shared_ptr<ZYRVETemplateModel>& templateModel() const { return template_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);

    std::shared_ptr<ui::ImageView> thumbnail() const { return thumbnail_.lock(); }
    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::Label> noneLabel() const { return noneLabel_.lock(); }
    std::shared_ptr<ui::View> selectedBounds() const { return selectedBounds_.lock(); }
    std::shared_ptr<ui::ImageView> titleBG() const { return titleBG_.lock(); }

private:
    bool selected_ = false;
    std::shared_ptr<ZYRVETemplateModel> template_;
    std::weak_ptr<ui::ImageView> thumbnail_;
    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<ui::Label> noneLabel_;
    std::weak_ptr<ui::View> selectedBounds_;
    std::weak_ptr<ui::ImageView> titleBG_;
};
