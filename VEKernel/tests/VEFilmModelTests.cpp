/*
 * Pins down the film model's value rules: what a copy of a project or segment keeps, shares,
 * duplicates or resets, and how derived values such as thumbnail width come about. Most tests fill
 * an object with values unlike its defaults, copy it and compare the two. The rest cover the table
 * of filter kind names and the parameter sets, which act on a filter through configureFilter.
 */
#include <gtest/gtest.h>

#include <set>

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEFilmFilter.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEFilterSturationParam.h"
#include "VEKernel/Film/VEGPUFilter.h"
#include "VEKernel/Film/VEPIPSegment.h"
#include "VEKernel/Film/VETextSegment.h"
#include "ui/Layer.h"

namespace {

TEST(VEFilmProject, FreshProjectsHaveTheirOwnUpperCaseUUIDAndTheDefaultSize) {
    VEFilmProject a, b;
    EXPECT_EQ(a.UUID().size(), 36u);
    EXPECT_NE(a.UUID(), b.UUID());
    // Hex digits must be upper case: a lower-case letter fails the test and prints the whole UUID.
    for (char c : a.UUID()) EXPECT_TRUE(c == '-' || std::isdigit(c) || (c >= 'A' && c <= 'F')) << a.UUID();
    EXPECT_EQ(a.UUID()[8], '-');
    EXPECT_EQ(a.UUID()[23], '-');
    EXPECT_EQ(a.duration(), 0.0);
    EXPECT_EQ(a.renderSize(), ui::Size(1920, 1080));
    EXPECT_FALSE(a.creationDate());
}

// The copy keeps the UUID as well, so two project objects can carry the same one; a fresh identity
// comes from constructing a project, not from copying.
TEST(VEFilmProject, ACopyCarriesEverythingButLatest) {
    VEFilmProject p;
    p.setLatest(true);
    p.setName("Coast");
    p.setDuration(12.5);
    p.setRenderSize({1280, 720});
    p.setTextLevel(1);
    p.setVideoLevel(2);
    p.setMusicLevel(3);
    p.setPipLevel(4);
    p.setImageOfTitle(fnd::Data(std::vector<std::uint8_t>{1, 2, 3}));
    const auto c = p.copy();
    EXPECT_FALSE(c->latest());
    EXPECT_EQ(c->UUID(), p.UUID());
    EXPECT_EQ(c->name(), "Coast");
    EXPECT_EQ(c->duration(), 12.5);
    EXPECT_EQ(c->renderSize(), ui::Size(1280, 720));
    // The levels set above are 1 + 2 + 3 + 4 = 10, so a level left at zero in the copy lowers the
    // sum.
    EXPECT_EQ(c->textLevel() + c->videoLevel() + c->musicLevel() + c->pipLevel(), 10);
    EXPECT_EQ(c->imageOfTitle(), p.imageOfTitle());
}

// The transition must be the same object in both segments, whereas the filter and its parameter
// set must be new objects with equal content. Changing the copy's filter type therefore leaves the
// original's alone.
TEST(VEVideoSegment, ACopySharesTheTransitionAndCopiesTheFilterWithItsParameters) {
    auto s = std::make_shared<VEVideoSegment>();
    s->setUuid("U");
    s->setIsMoving(true);
    s->setVolume(0.5);
    s->setStartTimeInTrack(av::Time::make(300, 600));
    auto item = std::make_shared<VETransitionItem>();
    s->setTransition(item);
    auto filter = std::make_shared<VEFilmFilter>();
    filter->setFilterType("SaturationFilter");
    filter->setFilterParamSet(std::make_shared<VEFilterSturationParam>());
    s->setFilter(filter);

    const auto c = s->copyAs<VEVideoSegment>();
    EXPECT_EQ(c->uuid(), "U");
    EXPECT_EQ(c->transition(), item);
    EXPECT_FALSE(c->isMoving());
    EXPECT_EQ(c->volume(), 0.5);
    EXPECT_EQ(c->startTimeInTrack(), av::Time::make(300, 600));
    ASSERT_TRUE(c->filter());
    EXPECT_NE(c->filter(), filter);
    EXPECT_EQ(c->filter()->filterType(), "SaturationFilter");
    ASSERT_TRUE(c->filter()->filterParamSet());
    EXPECT_NE(c->filter()->filterParamSet(), filter->filterParamSet());
    // The parameter set is held through its base type, so this checks that the copy is made as the
    // derived type and does not lose it.
    EXPECT_TRUE(dynamic_cast<VEFilterSturationParam*>(c->filter()->filterParamSet().get()));
}

// The width is worked out from the height and the render size: 45 * 1920 / 1080 = 80, and the
// assigned 99 has no effect. A height of 0 gives a width of 0.
TEST(VEVideoSegment, ThumbWidthFollowsTheRenderSizeWhateverWasAssigned) {
    VEVideoSegment s;
    s.setRenderSize({1920, 1080});
    s.setThumbW(99);
    s.setThumbH(45);
    EXPECT_FLOAT_EQ(s.thumbW(), 80);
    s.setThumbH(0);
    EXPECT_FLOAT_EQ(s.thumbW(), 0);
}

TEST(VEFilmSegmentCopies, EachKindKeepsItsOwnFieldsAndDropsTheScreenFlags) {
    VEPIPSegment pip;
    pip.setStyle(1);
    pip.setPosition({3, 4});
    // The layer is not duplicated: the copy's layer must compare equal to the original's.
    pip.setLayer(ui::Layer::make());
    pip.setIsMoving(true);
    const auto pc = pip.copyAs<VEPIPSegment>();
    EXPECT_EQ(pc->style(), 1);
    EXPECT_EQ(pc->position(), ui::Point(3, 4));
    EXPECT_EQ(pc->layer(), pip.layer());
    EXPECT_FALSE(pc->isMoving());

    VEMusicSegment m;
    // Kept alive to the end of the test, so an expired observer in the copy means it was not
    // carried over, not that its owner has gone.
    auto owner = std::make_shared<int>(1);
    m.setObserver(owner);
    m.setFetching(true);
    m.setIsMoving(true);
    m.setSongName("Song");
    m.setSampleMax(77);
    const auto mc = m.copyAs<VEMusicSegment>();
    EXPECT_EQ(mc->songName(), "Song");
    EXPECT_EQ(mc->sampleMax(), 77);
    EXPECT_TRUE(mc->observer().expired());
    EXPECT_FALSE(mc->fetching());
    EXPECT_FALSE(mc->isMoving());

    VETextSegment t;
    t.setText("Hello");
    t.setStyle(3);
    t.setLayer(ui::Layer::make());
    const auto tc = t.copyAs<VETextSegment>();
    EXPECT_EQ(tc->text(), "Hello");
    EXPECT_EQ(tc->style(), 3);
    EXPECT_EQ(tc->layer(), t.layer());
}

TEST(VEFilmFilter, KindNamesByIndex) {
    // Index 0 is a real entry with an empty name, which differs from having no name. With eight
    // entries, 7 is the last valid index and 8 the first to give nullopt.
    const struct {
        unsigned index;
        std::optional<std::string> name;
    } cases[] = {{0, ""}, {1, "SaturationFilter"}, {7, "VignetteFilter"}, {8, std::nullopt}, {1000, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(VEFilmFilter::getFilterClassName(c.index), c.name) << c.index;
    EXPECT_EQ(VEFilmFilter::getFilterClassList().size(), 8u);
    // Comparing addresses shows that both calls return a reference to one list and do not build a
    // new one.
    EXPECT_EQ(&VEFilmFilter::getFilterClassList(), &VEFilmFilter::getFilterClassList());
}

TEST(VEFilterSturationParam, SetsOnlyASaturationFilter) {
    // A filter that is not a saturation filter: the parameters must pass over it without failing.
    struct Grayscale : VEGPUFilter {
        std::string kindName() const override { return "GrayscaleFilter"; }
    } grayscale;
    VESaturationGPUFilter saturation;
    VEFilterSturationParam params;
    params.configureFilter(grayscale);
    params.configureFilter(saturation);
    EXPECT_FLOAT_EQ(saturation.saturation(), 1.5f);
    // The base parameter set changes nothing, so the 1.5 set before it has to survive.
    VEFilterParamSet().configureFilter(saturation);
    EXPECT_FLOAT_EQ(saturation.saturation(), 1.5f);
}

}  // namespace
