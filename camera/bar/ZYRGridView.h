#pragma once
// The transparent overlay of the live picture: the composition grid (none,
// 3x3, 3x3 with both diagonals) and the touch surface of spot metering (a
// tap marks the spot, switches the camera to spot metering and names one of
// its 12 x 8 areas; the mark's cancel button, or "kEndSpotMeteringNotification",
// returns to centre metering). The view's user-interaction flag is the
// spot-metering touch mode. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "fnd/Observation.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "ui/Layer.h"


class ZYRGridView : public ZYRView {
public:
    // What the overlay needs of the live picture: its frame and whether it shows a picture.
    struct Picture {
        ui::Rect frame;
        bool hasImage = false;
    };
    using PictureSource = std::function<Picture()>;

    ZYRGridView();
    explicit ZYRGridView(const ui::Rect& frame);
    ~ZYRGridView() override;
    std::string className() const override { return "ZYRGridView"; }

    // 0 none, else the grid; the flight screen stores its grid kind (0, 1, 2) here.
    std::uint8_t show3x3Grid() const { return show3x3Grid_; }
    // A grid shows the view (it may have been hidden with no grid).
    void setShow3x3Grid(std::uint8_t kind);
    bool show3x3GridSlash() const { return show3x3GridSlash_; }
    void setShow3x3GridSlash(bool on);

    // The segments the grid draws for the view's size (empty without the grid).
    struct Segment {
        ui::Point from;
        ui::Point to;
    };
    std::vector<Segment> gridSegments() const;
    // The lines are stroked by a shape layer under the marks on every frame:
    // no picture-sized backing store to blend over the live picture.
    const std::shared_ptr<ui::ShapeLayer>& gridLayer() const { return gridLayer_; }
    void layoutSubviews() override;

    // A tap at a point of the view (the flight screen forwards its single taps).
    void handleSingleTap(ui::Point point);
    // The touch mode; refused (kept off) while metering is not allowed.
    void enableSpotMeteringMode(bool enable);
    void openCloseSpotMetering(bool open);
    bool isMeteringModeOpen() const { return isMeteringModeOpen_; }
    // The centre mark, pulsing once in the middle of the screen (once until a spot mark was shown).
    void showCenterFocusAnimation();
    // Takes the mark away and, when a spot mark was shown, asks for centre
    // metering on the next turn of the main queue.
    void removeSpotMeteringIcon();
    bool currentIsCenterMetering() const { return currentIsCenterMetering_; }

    // 0..95, row by row from the top-left, for a point of the view (after fitting to the picture).
    std::uint8_t indexOfFocusArea(ui::Point point);
    int focusBlockWidth() const { return focusBlockWidth_; }
    int focusBlockHeight() const { return focusBlockHeight_; }

    // The mark now shown (spot or centre), or null.
    const std::shared_ptr<ui::Layer>& focusLayer() const { return focusLayer_; }

    // Tests replace the live picture (default: the previewer).
    void setPictureSource(PictureSource source) { pictureSource_ = std::move(source); }
    // Landscape width of the screen (default: the window's or the main screen's).
    void setScreenSize(ui::Size size) { screenSize_ = size; }

private:
    void observe();
    void updateGridLayer();
    void initBlockSize();
    ui::Size screenSize() const;
    Picture picture() const;
    void showSpotFocusAnimation(ui::Point point);
    void addFade(ui::Layer& layer);
    void fadeEnded();
    void removeMeteringIcon();
    void switchToCenterMetering();
    void sendArea(std::uint8_t area);

    std::uint8_t show3x3Grid_ = 0;
    bool show3x3GridSlash_ = false;
    int numberOfColumnsInDotFocus_ = 12;
    int numberOfRowsInDotFocus_ = 8;
    int focusBlockWidth_ = 0;
    int focusBlockHeight_ = 0;
    bool isMeteringModeOpen_ = false;
    bool currentIsCenterMetering_ = false;
    bool spotMarkShown_ = false;  // a spot mark was shown since the camera last went back to the centre
    std::shared_ptr<ui::Layer> focusLayer_;
    std::shared_ptr<ui::ShapeLayer> gridLayer_;
    unsigned markGeneration_ = 0;  // a delayed removal belongs to the mark that scheduled it
    PictureSource pictureSource_;
    ui::Size screenSize_{};
    std::vector<fnd::Observation> observations_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
