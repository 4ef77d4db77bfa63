/*
 * Fills an information panel with a picture's details and shows its GPS place on a small map.
 * load() picks the layout and builds the panel, awakeFromLayout() writes the fixed titles and
 * starts with the map hidden, and the update methods then copy ready-made texts from
 * ZYRAlbumPreviewInfo into the labels. One annotation, made in the constructor, is moved from
 * picture to picture instead of being replaced. The views are held weakly and locked at each use,
 * so an outlet that is not there is skipped.
 */
#include "album/ZYRPhotoInfoView.h"

#include <algorithm>

#include "album/ZYRAlbumPreviewImageViewController.h"
#include "album/ZYRAlbumPreviewInfoModel.h"
#include "fnd/Console.h"
#include "fnd/ThreadCheck.h"
#include "geo/MapAnnotation.h"
#include "geo/MapView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/Strings.h"

namespace {
// The panel's mark: a place without a title.
class PhotoInfoAnnotation final : public geo::MapAnnotation {};

void setLabelText(const std::weak_ptr<ui::Label>& label, const std::string& text) {
    if (auto l = label.lock()) l->setText(text);
}
}  // namespace

ZYRPhotoInfoView::ZYRPhotoInfoView() : annotation_(std::make_shared<PhotoInfoAnnotation>()) {}

// The map is held weakly and may have other owners, so the mark is taken off here; otherwise a
// surviving map would go on showing it.
ZYRPhotoInfoView::~ZYRPhotoInfoView() {
    if (auto map = locationMapView_.lock()) map->removeAnnotation(annotation_);
}

std::string ZYRPhotoInfoView::layoutNameFor(ui::ScreenType type) {
    switch (type) {
    case ui::ScreenType::IPad: return "ZYRPhotoInfoView_iPad";
    case ui::ScreenType::IPhone5: return "ZYRPhotoInfoView_iPhone5";
    case ui::ScreenType::IPhone6: return "ZYRPhotoInfoView_iPhone6";
    case ui::ScreenType::IPhone6Plus: return "ZYRPhotoInfoView_iPhone6+";
    default: return {};
    }
}

// Returns null both for a screen class without a layout name, which is not logged, and for a
// failed load, which is.
std::shared_ptr<ZYRPhotoInfoView> ZYRPhotoInfoView::load(ui::ScreenType type) {
    const std::string name = layoutNameFor(type);
    if (name.empty()) return nullptr;
    // Registration comes ahead of the load, because the content view must be built as this class
    // for the cast below to succeed.
    ZYRRegisterAlbumPreviewClasses();
    auto result = ui::LayoutResource::load(name);
    auto panel = std::dynamic_pointer_cast<ZYRPhotoInfoView>(result.contentView());
    if (!result || !panel) {
        // Two failures meet here: the load reports an error, whose message is logged, or it gives
        // a content view of another class, logged as the layout name plus "holds no panel".
        fnd::consoleLog("photo info: %@", result.error ? result.error->message : name + " holds no panel");
        return nullptr;
    }
    // The flag is still false while the layout loads, so setFrame() does no pad layout during that
    // time. That is why layoutForPad() is called once by hand here; later frame changes trigger it
    // themselves.
    panel->padLayout_ = type == ui::ScreenType::IPad;
    if (panel->padLayout_) panel->layoutForPad();
    return panel;
}

void ZYRPhotoInfoView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("contentScrollView", contentScrollView_);
    outlets.outlet("backgroundView", backgroundView_);
    outlets.outlet("locationMapView", locationMapView_);
    outlets.outlet("createdDateLabel", createdDateLabel_);
    outlets.outlet("deviceMakeLabel", deviceMakeLabel_);
    outlets.outlet("deviceModelLabel", deviceModelLabel_);
    outlets.outlet("dimensionsLabel", dimensionsLabel_);
    outlets.outlet("fNumberLabel", fNumberLabel_);
    outlets.outlet("exposureProgramLabel", exposureProgramLabel_);
    outlets.outlet("exposureTimeLabel", exposureTimeLabel_);
    outlets.outlet("isoLabel", isoLabel_);
    outlets.outlet("titleDate", titleDate_);
    outlets.outlet("titleModel", titleModel_);
    outlets.outlet("titleDimensions", titleDimensions_);
    outlets.outlet("titleMaker", titleMaker_);
    outlets.outlet("titleApture", titleApture_);
    outlets.outlet("titleProgram", titleProgram_);
    outlets.outlet("titleShutterSpeed", titleShutterSpeed_);
    outlets.outlet("titleISO", titleISO_);
    outlets.outlet("titleLocation", titleLocation_);
}

void ZYRPhotoInfoView::awakeFromLayout() {
    auto scroll = contentScrollView_.lock();
    auto background = backgroundView_.lock();
    if (scroll) {
        // The content is as wide as the scroll view, so it scrolls only vertically, over the
        // height of the background view. Without a background the height is 0.
        scroll->setContentSize({scroll->bounds().size.width, background ? background->frame().size.height : 0});
        scroll->setScrollEnabled(true);
    }
    // The order must match ZYRAlbumPreviewInfo::kTitleKeys, since label i takes key i. A new title
    // has to go in at the same position in both lists.
    const std::weak_ptr<ui::Label>* titles[] = {&titleDate_,    &titleModel_,       &titleDimensions_,
                                                &titleMaker_,   &titleApture_,      &titleProgram_,
                                                &titleShutterSpeed_, &titleISO_,    &titleLocation_};
    for (std::size_t i = 0; i < std::size(titles); ++i)
        setLabelText(*titles[i], ui::localizedString(ZYRAlbumPreviewInfo::kTitleKeys[i]));
    if (auto map = locationMapView_.lock()) {
        // A tile provider that is already set is kept; the default only fills the gap.
        if (!map->tileProvider()) map->setTileProvider(geo::defaultTileProvider());
        // Map and location title stay hidden until updateMapView() finds a position, so a panel
        // that has not been filled shows no empty map.
        map->setHidden(true);
    }
    if (auto title = titleLocation_.lock()) title->setHidden(true);
}

void ZYRPhotoInfoView::updateInfoViewWithAlbumDataModel(const ZYRAlbumModel& item) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto t = ZYRAlbumPreviewInfo::textsFor(item);
    setLabelText(createdDateLabel_, t.createdDate);
    setLabelText(deviceMakeLabel_, t.deviceMake);
    setLabelText(deviceModelLabel_, t.deviceModel);
    setLabelText(dimensionsLabel_, t.dimensions);
    setLabelText(fNumberLabel_, t.fNumber);
    setLabelText(exposureProgramLabel_, t.exposureProgram);
    setLabelText(exposureTimeLabel_, t.exposureTime);
    setLabelText(isoLabel_, t.iso);
    updateMapView(item);
}

void ZYRPhotoInfoView::updateMapView(const ZYRAlbumModel& item) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto place = ZYRAlbumPreviewInfo::gpsCoordinate(item.metaData());
    auto map = locationMapView_.lock();
    auto title = titleLocation_.lock();
    // Without a position the mark, the map and its title all go, so a place from the previous
    // picture does not stay on screen. The annotation itself keeps its old coordinate.
    if (!place) {
        if (map) {
            map->removeAnnotation(annotation_);
            map->setHidden(true);
        }
        if (title) title->setHidden(true);
        return;
    }
    // Set before the map is looked at, so coordinate() answers with the new place even if there is
    // no map view.
    annotation_->setCoordinate(*place);
    if (map) {
        const double span = ZYRAlbumPreviewInfo::kMapSpanDegrees;
        map->setRegion(map->regionThatFits({*place, {span, span}}), false);
        const auto& shown = map->annotations();
        // The same annotation serves picture after picture, so it is added only when the map does
        // not hold it yet. For two located pictures in a row the second call just moves it.
        if (std::find(shown.begin(), shown.end(), annotation_) == shown.end()) map->addAnnotation(annotation_);
        map->setHidden(false);
    }
    if (title) title->setHidden(false);
}

void ZYRPhotoInfoView::updateInfoViewWithCreateZYRPhotoModel(const ZYRCommunityPhotoInfo& photo) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto t = ZYRAlbumPreviewInfo::communityTexts(photo.created_at, photo.make, photo.model);
    setLabelText(createdDateLabel_, t.createdDate);
    setLabelText(deviceMakeLabel_, t.deviceMake);
    setLabelText(deviceModelLabel_, t.deviceModel);
    // The community record has no values for these five labels; they are emptied so that those of
    // an earlier picture do not remain.
    for (const auto* label : {&dimensionsLabel_, &fNumberLabel_, &exposureProgramLabel_, &exposureTimeLabel_, &isoLabel_})
        setLabelText(*label, {});
}

geo::Coordinate ZYRPhotoInfoView::coordinate() const { return annotation_->coordinate(); }

void ZYRPhotoInfoView::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(frame);
    // The pad frames are computed from the bounds, so they are redone after the base class has
    // taken the new frame.
    if (padLayout_) layoutForPad();
}

void ZYRPhotoInfoView::layoutForPad() {
    const ui::Size size = bounds().size;
    if (auto background = backgroundView_.lock()) background->setFrame(bounds());
    auto map = locationMapView_.lock();
    auto title = titleLocation_.lock();
    if (!map || !title) return;
    // The map starts 8 points below the title, with a margin of 15 at the sides and the bottom. In
    // a 540 x 620 panel whose title starts at 400 and is 21 high, y is 429 and the map gets 510 x
    // 176. When the title sits too low the height stops at 0 instead of going negative.
    const double y = title->frame().origin.y + title->frame().size.height + 8;
    map->setFrame({{15, y}, {size.width - 30, std::max(0.0, size.height - y - 15)}});
}
