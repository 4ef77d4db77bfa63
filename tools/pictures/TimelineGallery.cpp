// The editor's timeline across the bottom of the screen, one picture per
// screen type (3 and 5): four sections with their strips, a time mark, a range
// select, a music bar under them and the cursor at a third of the width.
// Written to the build folder (timeline.png, timeline-pad.png);
// scripts/pictures puts them into docs/.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "ZYRWidget/ZYRViewController.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "editor/timeline/ZYRVETimeLineView.h"
#include "tools/pictures/PictureCanvas.h"
#include "ui/Canvas.h"
#include "ui/Image.h"

namespace timelinegallery {

// A frame of a section's strip: its colour with a darker band below.
ui::ImagePtr stripFrame(ui::Color colour) {
    // The band starts at 27 and is 18 high, so it ends exactly at the frame's lower edge of 45.
    // Halving the three channels darkens the colour without changing its hue.
    ui::ImageContext context({80, 45}, 2);
    context.canvas().fillRect({0, 0, 80, 45}, colour);
    context.canvas().fillRect({0, 27, 80, 18}, ui::Color(colour.r * 0.5, colour.g * 0.5, colour.b * 0.5, 1));
    return context.takeImage();
}

std::shared_ptr<ZYRVESingleThumbnail> stripRecord(const std::string& uuid, int index, double time,
                                                  ui::ImagePtr image) {
    auto record = std::make_shared<ZYRVESingleThumbnail>();
    record->setUuid(uuid);
    record->setIndex(index);
    record->setTime(ZYRVEMediaTime::withSeconds(time, 600));
    // The size has to be read before the next line moves the image away; after the move the
    // pointer is null.
    record->setThumbnailSize(image->size());
    record->setImage(std::move(image));
    return record;
}

// The source is the length of the footage behind the section. Callers here pass two seconds more
// than the duration, so each section uses only part of its footage.
std::shared_ptr<VEVideoSegment> filmSection(const std::string& uuid, double start, double duration, double source) {
    auto s = std::make_shared<VEVideoSegment>();
    s->setUuid(uuid);
    s->setStartTimeInTrack(av::Time::makeWithSeconds(start));
    s->setDurationTime(av::Time::makeWithSeconds(duration));
    s->setMaxOfDurationTime(av::Time::makeWithSeconds(source));
    s->setSplitTime(av::Time::zero());
    return s;
}

class TimelineGallery : public PictureCanvas {
protected:
    // Builds the whole timeline, then renders it once. The return type has to stay void, because a
    // failing ASSERT_TRUE returns from here; no picture is written in that case.
    void drawScene(ui::ScreenType type, const std::string& file, const char* variable) {
        setScreenType(type, true);
        // Follows the change of screen type and comes before any view is built, so that nothing
        // below is laid out with values kept from the other test's screen.
        UIDeviceZYRUIKit::resetCaches();
        auto host = std::make_shared<ZYRViewController>();
        show(host);
        root = host->view();
        // The editor's screen above the timeline: a dark fill a shade off the timeline's own.
        root->setBackgroundColor(ui::Color::rgb(42, 44, 50));
        auto timeline = ZYRVETimeLineView::create();
        ASSERT_TRUE(timeline);
        double width = root->bounds().width(), height = root->bounds().height();
        timeline->setFrame({0, height - 200, width, 200});
        timeline->setDefault_maintrack_ypos(50);
        // The music track lies 14 below the main track's lower edge. With a track 55 high, for
        // example, it would start at 50 + 55 + 14 = 119. Both positions are set before setupUI().
        timeline->setDefault_audio_track_ypos(float(50 + timeline->default_track_hight() + 14));
        timeline->setupUI();
        root->addSubview(timeline);
        caption({16, 16, width - 32, 16},
                "editor timeline: sections with their strips, a time mark, a range select, music under them");

        const ui::Color colours[] = {ui::Color(0.85, 0.45, 0.25, 1), ui::Color(0.25, 0.6, 0.85, 1),
                                     ui::Color(0.35, 0.75, 0.4, 1), ui::Color(0.7, 0.4, 0.8, 1)};
        // Laid end to end, the sections start at 0, 4, 10 and 13 seconds and the film ends at 21.
        const double lengths[] = {4, 6, 3, 8};
        double start = 0;
        for (int i = 0; i < 4; ++i) {
            std::string uuid = "g" + std::to_string(i);
            timeline->addVideoSegment(filmSection(uuid, start, lengths[i], lengths[i] + 2));
            // One frame for each whole second, with times counted from the section's own start: g1
            // gets 0 to 5 although it begins at 4 in the film. The uuid ties each frame to its
            // section.
            for (int k = 0; k < int(lengths[i]); ++k) {
                ui::Color c = colours[i];
                // Even frames are drawn at 0.75 of the colour and odd ones at full strength, so
                // that neighbouring frames can be told apart in the strip.
                double shade = 0.75 + 0.25 * (k % 2);
                timeline->addThumbnail(
                    stripRecord(uuid, k, k, stripFrame(ui::Color(c.r * shade, c.g * shade, c.b * shade, 1))));
            }
            start += lengths[i];
        }
        auto song = std::make_shared<VEMusicSegment>();
        song->setUuid("gm");
        // The music runs from 2 to 18 seconds, so its bar both starts and ends inside the 21
        // seconds of film.
        song->setStartTimeInTrack(av::Time::makeWithSeconds(2));
        song->setDurationTime(av::Time::makeWithSeconds(16));
        song->setSongName("Morning Flight");
        timeline->addMusicSegment(song);
        timeline->addMarkAtObject("g1", 1, 3);
        // The mode is switched on for g2 before its range is shown. The range is not in film time:
        // g2 starts at 10 seconds, and 0.5 to 1.5 fits within its own three.
        timeline->rangeSelectOn("g2", true);
        timeline->showRangeSelectAtObject("g2", 0.5, 1.5);
        // Second 5 is one second into g1, so the cursor stands over a section and not on a cut.
        timeline->setCurrentTimeForce(5);
        step(0.05);
        settle();
        layout();
        writeGalleryPicture(*render(), file, variable);
    }
};

TEST_F(TimelineGallery, Phone) { drawScene(ui::ScreenType::IPhone6, "timeline.png", "ZYR_TIMELINE_PICTURE"); }
TEST_F(TimelineGallery, Pad) { drawScene(ui::ScreenType::IPad, "timeline-pad.png", "ZYR_TIMELINE_PAD_PICTURE"); }

}  // namespace timelinegallery
