#pragma once
// One card of the tips overlay: an icon (highlighted for an error), a title
// and an optional content text that grows the card. Built from its layout
// resource "ZYRErrorTipsView".

#include <memory>
#include <optional>
#include <string>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"

// Card types and entry directions of the overlay.
inline constexpr unsigned ZYRErrorTipsTypeError = 0;
inline constexpr unsigned ZYRErrorTipsTypeNotice = 1;
inline constexpr unsigned ZYRErrorTipsDirectionLeft = 0;
inline constexpr unsigned ZYRErrorTipsDirectionRight = 1;
inline constexpr unsigned ZYRErrorTipsDirectionTop = 2;

class ZYRErrorTipsView : public ZYRView {
public:
    std::string className() const override { return "ZYRErrorTipsView"; }
    void registerOutlets(ui::OutletRegistry& registry) override;

    // A new card, sized by its texts, made now; null when its layout cannot load.
    static std::shared_ptr<ZYRErrorTipsView> viewWithType(unsigned type, const std::string& title,
                                                          const std::optional<std::string>& content);

    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ZYRLabel> contentLabel() const { return contentLabel_.lock(); }
    std::shared_ptr<ZYRImageView> iconView() const { return iconView_.lock(); }
    // When the card was made (fnd::Clock seconds).
    double showTime() const { return showTime_; }
    unsigned type() const { return type_; }

private:
    void fill(unsigned type, const std::string& title, const std::optional<std::string>& content);

    std::weak_ptr<ZYRLabel> titleLabel_;
    std::weak_ptr<ZYRLabel> contentLabel_;
    std::weak_ptr<ZYRImageView> iconView_;
    double showTime_ = 0;
    unsigned type_ = ZYRErrorTipsTypeError;
};
