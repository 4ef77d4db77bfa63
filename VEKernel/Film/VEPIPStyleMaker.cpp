/*
 * Turns a segment's style number into window geometry, from the playback view's size and the
 * segment's picture size. The split styles set only the visible rectangle, the left-top style the
 * scale and position, and the right-bottom style all three. When a needed size is empty, the
 * segment keeps the values it had.
 */
#include "VEKernel/Film/VEPIPStyleMaker.h"

#include <algorithm>

#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEPIPSegment.h"
#include "VEKernel/Helper/VEHelper.h"
#include "av/FitRect.h"
#include "ui/Geometry.h"

namespace vepipstylemaker {

// The segment's picture fitted into the playback view; none when either has no size.
bool fitInPlayback(const VEPIPSegment& segment, ui::Size& playback, ui::Size& fitted) {
    playback = VEHelper::playbackSize();
    if (playback.isEmpty() || segment.renderSize().isEmpty()) return false;
    // The fitted picture keeps its shape and lies within the playback view, so it can overhang
    // only a smaller room, such as half the view.
    fitted = av::aspectFitRect(segment.renderSize(), {{0, 0}, playback}).size;
    return true;
}

// How far `side` overhangs `room`, as half its excess over the room.
double overhang(double side, double room) { return side > room ? (side - room) / room * 0.5 : 0; }

}  // namespace vepipstylemaker

std::shared_ptr<VEPIPStyleMaker> VEPIPStyleMaker::generatorWithProject(const std::shared_ptr<VEFilmProject>& project) {
    // The caller must keep the maker: VEPIPBuilder holds it only weakly.
    auto maker = std::make_shared<VEPIPStyleMaker>();
    maker->setProject(project);
    return maker;
}

void VEPIPStyleMaker::makePropertyForSegment(VEPIPSegment& segment) {
    switch (segment.style()) {
        case kHorizontalSplit: makeHorizontalSplitStyleForSegment(segment); break;
        case kVerticalSplit: makeVerticalSplitStyleForSegment(segment); break;
        case kPIPStyle_WithIn: makeLeftTopStyleForSegment(segment); break;
        // Any other style number also ends up here, so no style is refused.
        default: makeRightBottomStyleForSegment(segment); break;
    }
}

void VEPIPStyleMaker::makeHorizontalSplitStyleForSegment(VEPIPSegment& segment) {
    ui::Size playback, fitted;
    if (!vepipstylemaker::fitInPlayback(segment, playback, fitted)) return;
    // The room is half the view's width. A 1920 × 1080 picture in a 640 × 360 view fits as 640 ×
    // 360, so x = (640 - 320) / 320 * 0.5 = 0.5 and y = 0.
    const double x = vepipstylemaker::overhang(fitted.width, playback.width / 2);
    const double y = vepipstylemaker::overhang(fitted.height, playback.height);
    segment.setVisibleRect({x, y, 1, 1});
}

void VEPIPStyleMaker::makeVerticalSplitStyleForSegment(VEPIPSegment& segment) {
    ui::Size playback, fitted;
    if (!vepipstylemaker::fitInPlayback(segment, playback, fitted)) return;
    const double x = vepipstylemaker::overhang(fitted.width, playback.width);
    // Here the height is halved: the same picture gives (360 - 180) / 180 * 0.5 = 0.5 for y and 0
    // for x.
    const double y = vepipstylemaker::overhang(fitted.height, playback.height / 2);
    segment.setVisibleRect({x, y, 1, 1});
}

void VEPIPStyleMaker::makeLeftTopStyleForSegment(VEPIPSegment& segment) {
    const ui::Size playback = VEHelper::playbackSize();
    const ui::Size own = segment.renderSize();
    if (playback.isEmpty() || own.isEmpty()) return;
    // Brings the longer side to kWindowSide: a 1000 × 100 picture becomes kWindowSide wide and a
    // tenth of that high.
    const double k = std::max(own.width, own.height) / kWindowSide;
    double w = own.width / k, h = own.height / k;
    // A side under the minimum is raised and the other grows by the same factor, which keeps the
    // shape but may take the longer side past kWindowSide.
    if (w < kWindowMinimumSide) {
        h *= kWindowMinimumSide / w;
        w = kWindowMinimumSide;
    }
    if (h < kWindowMinimumSide) {
        w *= kWindowMinimumSide / h;
        h = kWindowMinimumSide;
    }
    segment.setWindowScale({w / playback.width, h / playback.height});
    // The position is the window's centre, as a fraction of the playback view.
    segment.setPosition({(w * 0.5 + kWindowMargin) / playback.width, (h * 0.5 + kWindowMargin) / playback.height});
}

void VEPIPStyleMaker::makeRightBottomStyleForSegment(VEPIPSegment& segment) {
    const ui::Size playback = VEHelper::playbackSize();
    const ui::Size own = segment.renderSize();
    // The only style that needs the project, for its render size.
    if (!project_ || playback.isEmpty() || own.isEmpty()) return;
    const ui::Size render = project_->renderSize();
    // Both sides scale by the playback width: the window keeps the render size's shape.
    const double W = kWindowSide / playback.width * render.width;
    const double H = kWindowSide / playback.width * render.height;
    const double mx = kWindowMargin / playback.width * render.width;
    const double my = kWindowMargin / playback.height * render.height;
    const double x = render.width - W - mx, y = render.height - H - my;
    // Here the scale is relative to the segment's own picture, and the position below is the
    // window's corner in render-size units, not a centre fraction as in the left-top style.
    segment.setWindowScale({W / own.width, H / own.height});
    segment.setVisibleRect({x, y, W, H});
    segment.setPosition({x, y});
}
