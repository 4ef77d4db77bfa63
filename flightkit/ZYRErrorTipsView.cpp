/*
 * Builds one tips card and sizes it to its texts. viewWithType creates the card and hands it to
 * fill, which sets the icon and title, then either grows the card by what the content needs beyond
 * its label's layout height or cuts it to the title's height. The time is stamped last, for the
 * overlay to judge the card's age by.
 */
#include "flightkit/ZYRErrorTipsView.h"

#include <algorithm>

#include "fnd/Clock.h"

namespace {
// The most a content text may grow a card (points), whatever its length.
constexpr double kErrorTipsContentMaxHeight = 600.0;
constexpr double kErrorTipsContentPadding = 10.0;
}  // namespace

void ZYRErrorTipsView::registerOutlets(ui::OutletRegistry& registry) {
    registry.outlet("titleLabel", titleLabel_);
    registry.outlet("contentLabel", contentLabel_);
    registry.outlet("iconView", iconView_);
}

std::shared_ptr<ZYRErrorTipsView> ZYRErrorTipsView::viewWithType(unsigned type, const std::string& title,
                                                                 const std::optional<std::string>& content) {
    auto card = ZYRView::create<ZYRErrorTipsView>();
    if (!card) return nullptr;
    card->fill(type, title, content);
    return card;
}

void ZYRErrorTipsView::fill(unsigned type, const std::string& title, const std::optional<std::string>& content) {
    layer()->setCornerRadius(5.0);
    setClipsToBounds(true);
    type_ = type;
    auto icon = iconView();
    if (icon) icon->setHighlighted(type == ZYRErrorTipsTypeError);
    auto titleL = titleLabel();
    if (titleL) titleL->setText(title);
    const ui::Rect card = frame();
    auto contentL = contentLabel();
    if (content && contentL) {
        const ui::Rect layoutFrame = contentL->frame();
        const ui::Size measured =
            contentL->font().boundingSize(*content, {layoutFrame.width(), kErrorTipsContentMaxHeight});
        // The label never gets lower than in the layout. With a 60-point card and a 20-point
        // label, a text measured at 50 gives h = 60 and a card of 100; one measured at 8 gives h =
        // 20 and the card stays at 60.
        const double h = std::max(measured.height + kErrorTipsContentPadding, layoutFrame.height());
        setFrame({0, 0, card.width(), card.height() + h - layoutFrame.height()});
        contentL->setFrame({layoutFrame.x(), layoutFrame.y(), measured.width, h});
        contentL->setText(*content);
    } else {
        setFrame({0, 0, card.width(), titleL ? titleL->frame().height() : card.height()});
        if (contentL) contentL->setText("");
    }
    showTime_ = fnd::microsToSeconds(fnd::Clock::monotonicNow());
}
