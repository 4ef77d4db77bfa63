/*
 * Dresses a card's outlets for a template or, given null, for the none card, and fades the
 * selection frame in and out. viewDidInit sets the frame's starting state from the selected flag;
 * after that updateWithModel changes only the content and setSelected only the frame. The outlets
 * are weak, so the methods lock what they need and skip a view that is not there.
 */
#include "editor/ZYRVETemplateCell.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "editor/ZYRVETemplateModel.h"
#include "editor/ZYRVETemplateSelectModel.h"
#include "fnd/ThreadCheck.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Strings.h"

void ZYRVETemplateCell::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("thumbnail", thumbnail_);
    outlets.outlet("titleLabel", titleLabel_);
    outlets.outlet("noneLabel", noneLabel_);
    outlets.outlet("selectedBounds", selectedBounds_);
    outlets.outlet("titleBG", titleBG_);
}

void ZYRVETemplateCell::viewDidInit() {
    setBackgroundColor(ui::Color::clear());
    if (auto frame = selectedBounds()) {
        frame->layer()->setCornerRadius(kFrameRadius);
        frame->layer()->setBorderWidth(kFrameWidth);
        frame->layer()->setBorderColor(kHighlightColor);
        frame->setHidden(!selected_);
        frame->setAlpha(selected_ ? 1 : 0);
    }
}

void ZYRVETemplateCell::updateWithModel(std::shared_ptr<ZYRVETemplateModel> model) {
    ZYR_ASSERT_MAIN_THREAD();
    template_ = std::move(model);
    auto title = titleLabel();
    auto none = noneLabel();
    auto picture = thumbnail();
    // Both looks set the hidden flags, picture, content mode and background, so a card can change
    // from one to the other.
    if (template_) {
        if (none) none->setHidden(true);
        if (title) {
            title->setHidden(false);
            title->setTextAlignment(ui::TextAlignment::Left);
            title->setText(template_->templateName());
            alignTop(*title);
        }
        if (auto bg = titleBG()) bg->setHidden(false);
        if (picture) {
            // Stays null when the clip, its first thumbnail or that thumbnail's picture is
            // missing; setting it anyway clears an earlier cover.
            ui::ImagePtr cover;
            const auto& clip = template_->sorceClip();
            if (clip && !clip->thumbnails().empty() && clip->thumbnails().front()) cover = clip->thumbnails().front()->image();
            picture->setImage(cover);
            picture->setContentMode(ui::ContentMode::ScaleAspectFill);
            picture->setBackgroundColor(ui::Color::clear());
        }
        return;
    }
    if (title) title->setHidden(true);
    if (auto bg = titleBG()) bg->setHidden(true);
    if (none) {
        none->setHidden(false);
        none->setText(ui::localizedString(ZYRVETemplateSelectText::kNoneCardKey));
    }
    if (picture) {
        picture->setImage(ui::Image::named(ZYRVETemplateSelectText::kNoneImage));
        picture->setContentMode(ui::ContentMode::Center);
        picture->setBackgroundColor(kNoneColor);
    }
}

void ZYRVETemplateCell::setSelected(bool selected) {
    ZYR_ASSERT_MAIN_THREAD();
    if (selected == selected_) return;
    selected_ = selected;
    auto frame = selectedBounds();
    if (!frame) return;
    // Alpha does not show on a hidden view, so the frame is unhidden before it fades in.
    if (selected) frame->setHidden(false);
    std::weak_ptr<ui::Responder> weakSelf = weak_from_this();
    animateAlphaTo(*frame, selected ? 1.0f : 0.0f, static_cast<float>(kFadeSeconds), [weakSelf](bool) {
        auto me = std::static_pointer_cast<ZYRVETemplateCell>(weakSelf.lock());
        // Reads the state as the fade ends: a card chosen again within the 0.3 s keeps its frame.
        if (!me || me->selected_) return;
        if (auto f = me->selectedBounds()) f->setHidden(true);
    });
}
