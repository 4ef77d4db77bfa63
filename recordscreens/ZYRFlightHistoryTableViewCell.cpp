/*
 * Fills one flight-record row and passes its taps to the list screen. registerOutlets ties the
 * weak outlets and tap actions to their layout names; after that, fill writes a record and its
 * ready-made texts into whichever views exist. Taps run the other way, through clickFavourite and
 * clickMoment into callbacks the owner sets. Since a weak outlet may lock to null, each view is
 * checked before use.
 */
#include "recordscreens/ZYRFlightHistoryTableViewCell.h"

#include "records/ZYRFlightHistoryModel.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollingLabel.h"

namespace {

constexpr const char* kCellDateFont = "AvantGardeCE-Book";

// The date's size by kind: the pad's, then the phones'.
double dateFontSize(ZYRFlightRecordListModel::DateKind kind, bool pad) {
    switch (kind) {
        case ZYRFlightRecordListModel::DateKind::Today: return pad ? 16 : 14;
        case ZYRFlightRecordListModel::DateKind::Yesterday: return pad ? 14 : 12;
        // Older leaves the switch for the last return, so an unlisted value would also get 12 on
        // the pad and 10 on phones.
        case ZYRFlightRecordListModel::DateKind::Older: break;
    }
    return pad ? 12 : 10;
}

// Skips a label that the layout doesn't have or that is already gone.
void setText(const std::shared_ptr<ui::Label>& label, const std::string& text) {
    if (label) label->setText(text);
}

}  // namespace

void ZYRFlightHistoryTableViewCell::registerOutlets(ui::OutletRegistry& r) {
    ZYRTableViewCell::registerOutlets(r);
    r.outlet("todayTime", todayTime_);
    r.outlet("dateLabel", dateLabel_);
    r.outlet("timeLabel", timeLabel_);
    r.outlet("productNameLabel", productNameLabel_);
    r.outlet("flightLocationLabel", flightLocationLabel_);
    r.outlet("flightDistanceLabel", flightDistanceLabel_);
    r.outlet("flightTimeLabel", flightTimeLabel_);
    r.outlet("maxHeightLabel", maxHeightLabel_);
    r.outlet("captureNum", captureNum_);
    r.outlet("videoTime", videoTime_);
    r.outlet("isFavourite", isFavourite_);
    r.outlet("starOn", starOn_);
    r.outlet("starDown", starDown_);
    r.outlet("isNewPoint", isNewPoint_);
    r.outlet("isUploadIcon", isUploadIcon_);
    r.outlet("seperatorView", seperatorView_);
    // The three arrays run in parallel: index i names the picture, button and action of the same
    // thumbnail, so their order must match.
    static const char* const pics[] = {"momentPic0", "momentPic1", "momentPic2", "momentPic3"};
    static const char* const buttons[] = {"clickMoment0Button", "clickMoment1Button", "clickMoment2Button",
                                          "clickMoment3button"};
    static const char* const actions[] = {"clickMoment0:", "clickMoment1:", "clickMoment2:", "clickMoment3:"};
    for (int i = 0; i < 4; ++i) {
        r.outlet(pics[i], momentPic_[i]);
        r.outlet(buttons[i], clickMomentButton_[i]);
        // i is captured by value, so each action keeps its own index from 0 to 3 after the loop
        // ends.
        r.action(actions[i], [this, i](ui::Control&, const ui::Event*) { clickMoment(i); });
    }
    r.action("clickFavourite:", [this](ui::Control&, const ui::Event*) { clickFavourite(); });
}

void ZYRFlightHistoryTableViewCell::clickFavourite() {
    // Calling an empty std::function throws, so a tap before the owner sets the callback does
    // nothing.
    if (clickFavouriteBlock) clickFavouriteBlock();
}

void ZYRFlightHistoryTableViewCell::clickMoment(int index) {
    if (clickMomentBlock) clickMomentBlock(index);
}

void ZYRFlightHistoryTableViewCell::fill(const ZYRFlightHistoryModel& r,
                                         const ZYRFlightRecordListModel::CellTexts& t, const ui::ImagePtr& nullMoment,
                                         bool pad) {
    setBackgroundColor(ui::Color::clear());
    contentView()->setBackgroundColor(ui::Color::clear());
    if (backgroundView()) backgroundView()->setBackgroundColor(ui::Color::clear());
    if (auto date = todayTime()) {
        date->setFont(ui::Font::named(kCellDateFont, dateFontSize(t.dateKind, pad)));
        date->setText(t.date);
    }
    // The date is shown by todayTime, so these two are blanked to keep old text from showing.
    setText(dateLabel_.lock(), {});
    setText(timeLabel_.lock(), {});
    setText(productNameLabel(), r.productName());
    // This is a ScrollingLabel, which the setText helper above doesn't take.
    if (auto place = flightLocationLabel()) place->setText(r.flightLocation());
    setText(flightDistanceLabel(), t.distance);
    setText(flightTimeLabel(), t.flightTime);
    setText(maxHeightLabel(), t.maxHeight);
    setText(captureNum(), t.captureNum);
    setText(videoTime(), t.videoTime);
    // The two stars take opposite states, so one shows at a time.
    if (auto on = starOn()) on->setHidden(!r.isFavourite());
    if (auto down = starDown()) down->setHidden(r.isFavourite());
    if (auto dot = isNewPoint()) {
        if (r.isNew()) {
            const double radius = pad ? 4 : 3;
            // Centres the dot vertically: on the pad, a row 80 high gives y = 80 / 2 - 4 = 36 and
            // an 8 by 8 dot. The height is read now, so a later resize needs another fill.
            dot->setFrame({10, bounds().height() / 2 - radius, 2 * radius, 2 * radius});
            dot->setBackgroundColor(ui::Color::rgb(150, 196, 75));
            // A corner radius of half the side makes the square a circle.
            dot->layer()->setCornerRadius(radius);
            dot->setClipsToBounds(true);
            dot->setUserInteractionEnabled(false);
            dot->setAlpha(1);
        }
        // Set for old records too, so a refilled row loses its previous dot.
        dot->setHidden(!r.isNew());
    }
    if (auto icon = isUploadIcon())
        icon->setImage(t.showsUploadedIcon
                           ? ui::Image::named(pad ? "my-flight_uploaded.png" : "my-flight_uploaded_iPhone.png")
                           : nullptr);
    for (int i = 0; i < 4; ++i)
        if (auto pic = momentPic(i)) {
            const ui::ImagePtr& image = r.momentPic(i);
            pic->setImage(image ? image : nullMoment);
        }
}
