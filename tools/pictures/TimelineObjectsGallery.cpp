// The editor timeline's objects on one picture per screen type (3 and 5): a
// section with its strip, two marks and a selected range beside one showing
// its trim handles; empty, filled, highlighted and selected template slots;
// a music bar. Written to the build folder (timeline-objects.png,
// timeline-objects-pad.png); scripts/pictures puts them into docs/.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "ZYRWidget/ZYRViewController.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEModel.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "editor/ZYRVETemplateSlotObject.h"
#include "editor/timeline/ZYRVETimeLineAudioObject.h"
#include "editor/timeline/ZYRVETimeLineFragmentObject.h"
#include "editor/timeline/ZYRVETimeLineSlotObject.h"
#include "tools/pictures/PictureCanvas.h"
#include "ui/Canvas.h"
#include "ui/Image.h"

namespace {

// A landscape frame of the strip: sky over a field, the sun moving along.
ui::ImagePtr frameAt(double t) {
    // Sky and field meet at 34 and together fill the height of 54. The time changes two things,
    // the field's hue and the sun's place, so each frame of a strip looks different.
    ui::ImageContext ctx({96, 54}, 2);
    auto& c = ctx.canvas();
    c.setFillColor(ui::Color::hsb(0.58, 0.45, 0.85));
    c.fillRect({0, 0, 96, 34});
    c.setFillColor(ui::Color::hsb(0.28 + 0.01 * t, 0.55, 0.55));
    c.fillRect({0, 34, 96, 20});
    c.setFillColor(ui::Color::hsb(0.12, 0.7, 1.0));
    // At t = 10, the latest time used here, the sun spans 68 to 82 and is still inside the width
    // of 96. A strip running past t = 12 would push it over the right edge.
    c.fillEllipse({8 + 6 * t, 8, 14, 14});
    return ctx.makeImage();
}

std::shared_ptr<ZYRVESingleThumbnail> frameRecord(int index, double t) {
    auto r = std::make_shared<ZYRVESingleThumbnail>();
    r->setIndex(index);
    r->setTime(ZYRVEMediaTime::withSeconds(t, ZYRVEMediaTime::kTimescale));
    r->setImage(frameAt(t));
    // Has to agree with the size frameAt() draws, as it is written out here and not read from the
    // image.
    r->setThumbnailSize({96, 54});
    return r;
}

// The longest possible duration equals the duration itself, so the section already uses all of its
// footage. It starts at zero because the views are placed by their frames and not on a track.
std::shared_ptr<VEVideoSegment> section(const std::string& uuid, double duration) {
    auto s = std::make_shared<VEVideoSegment>();
    s->setUuid(uuid);
    s->setStartTimeInTrack(av::Time::zero());
    s->setDurationTime(av::Time::makeWithSeconds(duration));
    s->setMaxOfDurationTime(av::Time::makeWithSeconds(duration));
    s->setSplitTime(av::Time::zero());
    return s;
}

std::shared_ptr<ZYRVETemplateSlotObject> slot(const std::string& uuid, double duration, bool filled) {
    auto s = std::make_shared<ZYRVETemplateSlotObject>();
    s->setUuid(uuid);
    s->setTemplateSegment(std::make_shared<ZYRVETemplateSegment>(0, 0, duration));
    // An empty slot is one that has no clip info. A filled one gets a clip whose end time equals
    // the slot's duration.
    if (filled) {
        auto clip = std::make_shared<ZYRVEClipModel>();
        clip->setSourceObject(std::make_shared<ZYRVEModel>(2, 1, "", 20));
        clip->setClipEndTime(duration);
        s->setClipInfo(clip);
    }
    return s;
}

class TimelineObjectsGallery : public PictureCanvas {
protected:
    // Draws three rows from top to bottom, with y as the upper edge of the current row. A row
    // takes its height plus 10 + 16 for the caption and 18 of gap: on the phone that is 99, so the
    // rows start at 30, 129 and 228; on the pad it is 131, giving 30, 161 and 292.
    void drawScene(ui::ScreenType type, const std::string& file) {
        setScreenType(type, true);
        UIDeviceZYRUIKit::resetCaches();
        auto host = std::make_shared<ZYRViewController>();
        show(host);
        root = host->view();
        root->setBackgroundColor(ui::Color::rgb(28, 28, 32));
        double height = type == ui::ScreenType::IPad ? 87 : 55;
        double gap = 18, x = 16, y = 30;

        // Captures y by reference, so a section lands in whichever row is current when this is
        // called. Both calls come before y moves on, which puts the two side by side.
        auto addSection = [&](const std::string& uuid, double left, double width) {
            auto object = std::make_shared<ZYRVETimeLineFragmentObject>(section(uuid, 10));
            root->addSubview(object);
            object->setFrame({left, y, width, height});
            // Eleven frames, from second 0 to second 10 inclusive, cover the ten seconds given to
            // section().
            for (int i = 0; i <= 10; ++i) object->addThumbnail(frameRecord(i, i));
            return object;
        };
        // Two columns with a margin of x at the left, between them and at the right. A width of
        // 375 would give (375 - 48) / 2 = 163.5 for each.
        double width = (root->bounds().width() - 3 * x) / 2;
        auto marked = addSection("S-marked", x, width);
        marked->addMarkAtTime(1, 2.5);
        marked->addMarkAtTime(6, 8);
        // Selecting is allowed before a range is shown, and trimming likewise below. They are on
        // different sections so that the handles of one do not cover the other. The marks at 2.5
        // and 8 stay clear of the range that begins at 3.
        marked->setCanRangeSelect(true);
        marked->showRangeSelectBegin(3, 4);
        auto trimmed = addSection("S-trim", 2 * x + width, width);
        trimmed->setCanRangeTrim(true);
        trimmed->showRangeTrim();
        caption({x, y + height + 10, width, 16}, "section: strip, two marks, a selected range");
        caption({2 * x + width, y + height + 10, width, 16}, "section: trim handles");

        y += height + 10 + 16 + gap;
        // Four slots and five margins share the width; 375 would give (375 - 80) / 4 = 73.75 for
        // each slot.
        double slotWidth = (root->bounds().width() - 5 * x) / 4;
        struct Slot {
            const char* name;
            bool filled, highLight, selected;
        };
        double left = x;
        // The name serves as the slot's uuid and as its caption, so a new entry needs a name of
        // its own. The temporary vector lives until the loop ends, which keeps the reference s
        // valid.
        for (const auto& s : std::vector<Slot>{{"empty slot", false, false, false},
                                               {"filled slot", true, false, false},
                                               {"drop target", true, true, false},
                                               {"selected slot", true, false, true}}) {
            auto object = ZYRVETimeLineSlotObject::initWithSlotInfo(slot(s.name, 6.5, s.filled));
            ASSERT_TRUE(object);
            root->addSubview(object);
            object->setFrame({left, y, slotWidth, height});
            // Seven frames, 0 to 6, are the whole seconds within a slot of 6.5. The empty slot is
            // given them too, so what sets it apart is its missing clip and not a missing strip.
            for (int i = 0; i <= 6; ++i) object->addThumbnail(frameRecord(i, i));
            object->setHighLight(s.highLight);
            object->setSelected(s.selected);
            caption({left, y + height + 10, slotWidth, 16}, s.name);
            left += slotWidth + x;
        }

        y += height + 10 + 16 + gap;
        auto segment = std::make_shared<VEMusicSegment>();
        segment->setUuid("M-1");
        segment->setSongName("Morning Flight");
        // No start time is set: the bar's place and width come from the frame given below, not
        // from the song's position in a film.
        segment->setDurationTime(av::Time::makeWithSeconds(30));
        auto bar = std::make_shared<ZYRVETimeLineAudioObject>(segment);
        root->addSubview(bar);
        bar->setFrame({x, y, root->bounds().width() - 2 * x, 25});
        caption({x, y + 25 + 8, 300, 16}, "music bar");
        // Runs once all three rows are in place, so that the one render below shows every object
        // in its final state.
        step(0.05);
        settle();
        writeGalleryPicture(*render(), file, "ZYR_TIMELINE_OBJECTS_OUT");
    }
};

TEST_F(TimelineObjectsGallery, Phone) { drawScene(ui::ScreenType::IPhone6, "timeline-objects.png"); }
TEST_F(TimelineObjectsGallery, Pad) { drawScene(ui::ScreenType::IPad, "timeline-objects-pad.png"); }

}  // namespace
