#pragma once
// The ground station's control panels laid over the map, loaded from their
// child controllers' layouts and wired by them. What they decide
// themselves is which touches they take: a touch on a side panel's empty
// area goes on to the drawing surface or the map below, and any touch closes
// the right panel's pop-ups (the touch still reaches what it landed on).
// Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRView.h"
#include "ui/CollectionView.h"
#include "ui/Label.h"
#include "ui/View.h"

// What the side panels share: the pass-through to the drawing surface or the map.
class ZYRGSPassThroughPanel : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;
    // The first subview of the panel's superview that is a T (or derives from it).
    template <class T>
    std::shared_ptr<T> viewInSuperviewForClass() const {
        auto parent = superview();
        if (!parent) return nullptr;
        for (const auto& v : parent->subviews())
            if (auto t = std::dynamic_pointer_cast<T>(v)) return t;
        return nullptr;
    }

protected:
    // Whether `p` (panel coordinates) lies in `view`'s frame, shown in this panel.
    bool pointInFrameOf(ui::Point p, const std::shared_ptr<ui::View>& view) const;
};

class ZYRGSControlsViewLeft : public ZYRGSPassThroughPanel {
public:
    using ZYRGSPassThroughPanel::ZYRGSPassThroughPanel;
    std::string className() const override { return "ZYRGSControlsViewLeft"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    // The menu's buttons, and the locate menu while it shows.
    bool pointInside(ui::Point p, const ui::Event* event) const override;

    std::shared_ptr<ui::View> leftMenuView() const { return leftMenuView_.lock(); }
    std::shared_ptr<ui::View> locateMenuView() const { return locateMenuView_.lock(); }
    std::shared_ptr<ui::View> addPointsMenuView() const { return addPointsMenuView_.lock(); }
    std::shared_ptr<ZYRButton> locateButton() const { return locateButton_.lock(); }
    std::shared_ptr<ZYRButton> addPointsButton() const { return addPointsButton_.lock(); }
    std::shared_ptr<ZYRButton> goHomeButton() const { return goHomeButton_.lock(); }
    std::shared_ptr<ZYRButton> landButton() const { return landButton_.lock(); }
    std::shared_ptr<ZYRButton> moreButton() const { return moreButton_.lock(); }
    std::shared_ptr<ZYRButton> locatePlaneButton() const { return locatePlaneButton_.lock(); }
    std::shared_ptr<ZYRButton> locateHomeButton() const { return locateHomeButton_.lock(); }
    std::shared_ptr<ZYRButton> addPointsBackButton() const { return addPointsBackButton_.lock(); }
    std::shared_ptr<ZYRButton> tapToAddButton() const { return tapToAddButton_.lock(); }
    std::shared_ptr<ZYRButton> paintToAddButton() const { return paintToAddButton_.lock(); }
    std::shared_ptr<ZYRButton> airDropButton() const { return airDropButton_.lock(); }
    std::shared_ptr<ZYRButton> addTemplateButton() const { return addTemplateButton_.lock(); }

private:
    std::weak_ptr<ui::View> leftMenuView_, locateMenuView_, addPointsMenuView_;
    std::weak_ptr<ZYRButton> locateButton_, addPointsButton_, goHomeButton_, landButton_, moreButton_;
    std::weak_ptr<ZYRButton> locatePlaneButton_, locateHomeButton_;
    std::weak_ptr<ZYRButton> addPointsBackButton_, tapToAddButton_, paintToAddButton_, airDropButton_,
        addTemplateButton_;
};

class ZYRGSControlsViewRight : public ZYRGSPassThroughPanel {
public:
    using ZYRGSPassThroughPanel::ZYRGSPassThroughPanel;
    std::string className() const override { return "ZYRGSControlsViewRight"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    // The top menu, and each pop-up while it shows.
    bool pointInside(ui::Point p, const ui::Event* event) const override;
    // As the left panel's, then closes the pop-ups that show.
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;

    std::shared_ptr<ui::View> topMenuView() const { return topMenuView_.lock(); }
    std::shared_ptr<ZYRButton> mapTypeSelectionButton() const { return mapTypeSelectionButton_.lock(); }
    std::shared_ptr<ui::View> mapTypeSelectionView() const { return mapTypeSelectionView_.lock(); }
    std::shared_ptr<ZYRButton> standardMapTypeButton() const { return standardMapTypeButton_.lock(); }
    std::shared_ptr<ZYRButton> satelliteMapTypeButton() const { return satelliteMapTypeButton_.lock(); }
    std::shared_ptr<ZYRButton> hybirdMapTypeButton() const { return hybirdMapTypeButton_.lock(); }
    std::shared_ptr<ZYRButton> locationSelectionButton() const { return locationSelectionButton_.lock(); }
    std::shared_ptr<ui::View> locationSelectionView() const { return locationSelectionView_.lock(); }
    std::shared_ptr<ZYRButton> homePositionButton() const { return homePositionButton_.lock(); }
    std::shared_ptr<ZYRButton> aircraftPositionButton() const { return aircraftPositionButton_.lock(); }
    std::shared_ptr<ZYRButton> searchButton() const { return searchButton_.lock(); }
    std::shared_ptr<ZYRButton> compassButton() const { return compassButton_.lock(); }

private:
    std::weak_ptr<ui::View> topMenuView_, mapTypeSelectionView_, locationSelectionView_;
    std::weak_ptr<ZYRButton> mapTypeSelectionButton_, standardMapTypeButton_, satelliteMapTypeButton_,
        hybirdMapTypeButton_, locationSelectionButton_, homePositionButton_, aircraftPositionButton_, searchButton_,
        compassButton_;
};

class ZYRGSControlsViewBottom : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRGSControlsViewBottom"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void awakeFromNib() override;

    std::shared_ptr<ui::CollectionView> collectionView() const { return collectionView_.lock(); }
    std::shared_ptr<ui::View> bottomMenuView() const { return bottomMenuView_.lock(); }
    std::shared_ptr<ui::Label> threeDLabel() const { return threeDLabel_.lock(); }
    std::shared_ptr<ui::Label> editLabel() const { return editLabel_.lock(); }
    std::shared_ptr<ui::Label> distanceLabel() const { return distanceLabel_.lock(); }
    std::shared_ptr<ZYRButton> threeDButton() const { return threeDButton_.lock(); }
    std::shared_ptr<ZYRButton> OKButton() const { return OKButton_.lock(); }
    std::shared_ptr<ZYRButton> allSelectButton() const { return allSelectButton_.lock(); }
    std::shared_ptr<ZYRButton> deleteButton() const { return deleteButton_.lock(); }

private:
    std::weak_ptr<ui::CollectionView> collectionView_;
    std::weak_ptr<ui::View> bottomMenuView_;
    std::weak_ptr<ui::Label> threeDLabel_, editLabel_, distanceLabel_;
    std::weak_ptr<ZYRButton> threeDButton_, OKButton_, allSelectButton_, deleteButton_;
};

// The widget presentation's small compass: the whole view acts as its button.
class ZYRGSWidgetCompassView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRGSWidgetCompassView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;
    std::shared_ptr<ZYRButton> compassButton() const { return compassButton_.lock(); }

private:
    std::weak_ptr<ZYRButton> compassButton_;
};
