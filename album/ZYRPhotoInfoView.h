#pragma once
// The photo information panel: a picture's date, camera make and model,
// pixel dimensions, aperture, exposure program, shutter time, ISO and, when
// the picture carries a GPS position, a small map with the place. Loaded
// from a layout per screen class ("ZYRPhotoInfoView_iPad", "_iPhone5",
// "_iPhone6", "_iPhone6+"; other classes have no panel). The panel's
// annotation marks the place on its map. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "geo/Location.h"
#include "media/ZYRAlbumModel.h"
#include "ui/LayoutResource.h"
#include "ui/Screen.h"
#include "ui/View.h"

namespace geo {
class MapAnnotation;
class MapView;
}  // namespace geo
namespace ui {
class Label;
class ScrollView;
}  // namespace ui

// What the community's photo detail screen hands the panel.
struct ZYRCommunityPhotoInfo {
    std::string created_at;  // the date in its first 10 characters
    std::string make;
    std::string model;
};

class ZYRPhotoInfoView : public ui::View, public ui::LayoutOwner, public ui::LayoutConfigurable {
public:
    ZYRPhotoInfoView();
    ~ZYRPhotoInfoView() override;
    std::string className() const override { return "ZYRPhotoInfoView"; }

    // The layout for the screen class, or empty where there is no panel.
    static std::string layoutNameFor(ui::ScreenType type);
    // Loaded from that layout; none where there is no panel or it failed to load.
    static std::shared_ptr<ZYRPhotoInfoView> load(ui::ScreenType type);

    void registerOutlets(ui::OutletRegistry& outlets) override;
    void awakeFromLayout() override;

    // Every label and the map.
    void updateInfoViewWithAlbumDataModel(const ZYRAlbumModel& item);
    // Places or removes the GPS mark.
    void updateMapView(const ZYRAlbumModel& item);
    // The community variant: date, make and model; the map is left as it is.
    void updateInfoViewWithCreateZYRPhotoModel(const ZYRCommunityPhotoInfo& photo);

    // The place while it is shown on the map.
    geo::Coordinate coordinate() const;
    // The mark the map shows (no title).
    const std::shared_ptr<geo::MapAnnotation>& annotation() const { return annotation_; }

    // On the pad the background fills the panel and the map the rest below the location title.
    void setFrame(const ui::Rect& frame) override;

    std::shared_ptr<ui::ScrollView> contentScrollView() const { return contentScrollView_.lock(); }
    std::shared_ptr<geo::MapView> locationMapView() const { return locationMapView_.lock(); }
    std::shared_ptr<ui::Label> createdDateLabel() const { return createdDateLabel_.lock(); }
    std::shared_ptr<ui::Label> deviceMakeLabel() const { return deviceMakeLabel_.lock(); }
    std::shared_ptr<ui::Label> deviceModelLabel() const { return deviceModelLabel_.lock(); }
    std::shared_ptr<ui::Label> dimensionsLabel() const { return dimensionsLabel_.lock(); }
    std::shared_ptr<ui::Label> fNumberLabel() const { return fNumberLabel_.lock(); }
    std::shared_ptr<ui::Label> exposureProgramLabel() const { return exposureProgramLabel_.lock(); }
    std::shared_ptr<ui::Label> exposureTimeLabel() const { return exposureTimeLabel_.lock(); }
    std::shared_ptr<ui::Label> isoLabel() const { return isoLabel_.lock(); }
    std::shared_ptr<ui::Label> titleLocation() const { return titleLocation_.lock(); }

private:
    void layoutForPad();

    bool padLayout_ = false;
    std::shared_ptr<geo::MapAnnotation> annotation_;
    std::weak_ptr<ui::ScrollView> contentScrollView_;
    std::weak_ptr<ui::View> backgroundView_;
    std::weak_ptr<geo::MapView> locationMapView_;
    std::weak_ptr<ui::Label> createdDateLabel_, deviceMakeLabel_, deviceModelLabel_, dimensionsLabel_, fNumberLabel_,
        exposureProgramLabel_, exposureTimeLabel_, isoLabel_;
    std::weak_ptr<ui::Label> titleDate_, titleModel_, titleDimensions_, titleMaker_, titleApture_, titleProgram_,
        titleShutterSpeed_, titleISO_, titleLocation_;
};
