/*
 * Checks how the film builders make segments and how they cut one in two. The split tests fill a
 * segment by hand, pass it with a cut to a builder, then inspect both halves: the builder shortens
 * the given segment in place and returns the rest as a new one, or returns null and changes
 * nothing when the segment is too short. The tests on real media write small movies and photos,
 * open them as an asset or store them in the photo library, and hand the result to a builder.
 * There the project, and for windows the playback size and style maker, are set before the segment
 * is made.
 */
#include <gtest/gtest.h>

#include "VEKernel/Film/VEFilmFilter.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEPIPBuilder.h"
#include "VEKernel/Film/VEPIPSegment.h"
#include "VEKernel/Film/VEPIPStyleMaker.h"
#include "VEKernel/Film/VETextBuilder.h"
#include "VEKernel/Film/VETextSegment.h"
#include "VEKernel/Film/VETextStyleGenerator.h"
#include "VEKernel/Film/VETransitionItem.h"
#include "VEKernel/Film/VEVideoBuilder.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Helper/VEAssetParser.h"
#include "VEKernel/Helper/VEHelper.h"
#include "av/Asset.h"
#include "av/MovieWriter.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "photos/PhotoLibrary.h"
#include "platform/av/tests/GreyPictures.h"
#include "platform/photos/tests/PhotoTestFiles.h"

namespace vebuilderstests {

// Times are built on a scale of 600 ticks a second. The fractions used here come to whole ticks,
// for example 1.99 s is 1194 and 3.25 s is 1950, so expected and computed times can be compared
// for equality.
av::Time seconds(double s) { return av::Time::makeWithSeconds(s, 600); }

// A section of the track [start, start + duration) playing its source from `inPoint`.
std::shared_ptr<VEVideoSegment> section(double start, double inPoint, double duration, double bound) {
    auto s = std::make_shared<VEVideoSegment>();
    s->setUuid("FIRST");
    s->setUuid_project("PROJECT");
    s->setURL("assets-library://asset/asset.MOV?id=X&ext=MOV");
    s->setType(VEVideoSegment::kTypeVideo);
    s->setRenderSize({1280, 720});
    // The sound and thumbnail values differ from those a new section gets (not muted, volume 1.0,
    // not silent, thumbH 0), so a field that a split fails to carry over shows up in the checks.
    s->setDidMuteSound(true);
    s->setVolume(0.6);
    s->setIsSilent(true);
    s->setThumbH(40);
    s->setStartTimeInTrack(seconds(start));
    s->setSplitTime(seconds(inPoint));
    s->setSplitEndTime(seconds(inPoint + duration));
    s->setDurationTime(seconds(duration));
    // The bound is a position in the source, counted from the source's start and not from the
    // in-point, so it has to be at least inPoint + duration.
    s->setMaxOfDurationTime(seconds(bound));
    s->setTransition(VEVideoBuilder::defaultTransitionItem("PROJECT"));
    auto filter = std::make_shared<VEFilmFilter>();
    filter->setFilterType("SaturationFilter");
    s->setFilter(filter);
    s->setFilterType(1);
    return s;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void expectDefaultTransition(const std::shared_ptr<VETransitionItem>& item, const std::string& projectUUID) {
    ASSERT_TRUE(item);
    EXPECT_EQ(item->uuid().size(), 36u);
    EXPECT_EQ(item->uuidOfProject(), projectUUID);
    EXPECT_EQ(item->style(), 0);
    ASSERT_TRUE(item->openNode());
    ASSERT_TRUE(item->closeNode());
    // The two nodes must be separate objects of half a second each (300 / 600), not yet tied to
    // any section.
    EXPECT_NE(item->openNode(), item->closeNode());
    EXPECT_EQ(item->openNode()->duration(), av::Time::make(300, 600));
    EXPECT_EQ(item->closeNode()->duration(), av::Time::make(300, 600));
    EXPECT_FALSE(item->openNode()->videoSegment());
    EXPECT_FALSE(item->closeNode()->videoSegment());
}

// A movie of `frames` grey pictures at 30 a second in the container's tmp folder.
std::string greyMovie(const std::string& name, int width, int height, int frames) {
    // The file goes into tmp under the given name, so two movies in one test need different names.
    const std::string path = fnd::files::join(fnd::container::tmpPath(), name);
    fnd::OptionalError error;
    auto writer = av::MovieWriter::create(path, av::kFileTypeQuickTimeMovie, &error);
    auto input = av::WriterInput::create({av::kVideoCodecH264, width, height});
    auto adaptor = av::PixelBufferAdaptor::create(input, vt::kPixelFormat_420YpCbCr8Planar);
    writer->addInput(input);
    writer->startWriting();
    // The writer has to be started and its session opened at zero before pictures are appended.
    // Picture i is stamped i / 30 s, so 45 pictures make about 1.5 s.
    writer->startSessionAtSourceTime(av::Time::zero());
    for (int i = 0; i < frames; ++i) adaptor->append(avtest::flatGrey(width, height, 100), av::Time::make(i, 30));
    // The input is closed before the writer finishes. Callers open the returned path at once, so
    // the movie must be complete by then.
    input->markAsFinished();
    writer->finishWriting(nullptr);
    return path;
}

// Fixture for the tests that write files or use the photo library; the in-memory split and title
// tests do without it. GoogleTest builds a new fixture for each test, so project_ and its UUID are
// not shared between them.
class VEBuildersTest : public fnd::testing::AppTest {
protected:
    std::shared_ptr<VEFilmProject> project_ = std::make_shared<VEFilmProject>();
};

TEST(VEVideoBuilderSplit, BothPartsLastAtLeastOneSecond) {
    struct Case {
        double duration, cut, offset;
    };
    const Case cases[] = {
        {2.5, 0.2, 1.0}, {2.5, 2.4, 1.5}, {2.0, 0.3, 1.0}, {2.0, 1.7, 1.0}, {2.0, 1.0, 1.0}, {6.0, 3.25, 3.25},
    };
    VEVideoBuilder builder;
    for (const Case& c : cases) {
        // Each case needs a fresh section, because the split shortens the one it is given.
        auto first = section(0, 0, c.duration, c.duration);
        const auto second = builder.videoSegmentWithVideoSegment(*first, seconds(c.cut));
        ASSERT_TRUE(second) << c.duration << " cut at " << c.cut;
        EXPECT_EQ(first->durationTime(), seconds(c.offset)) << c.duration << " cut at " << c.cut;
        EXPECT_EQ(second->durationTime(), seconds(c.duration - c.offset)) << c.duration << " cut at " << c.cut;
        EXPECT_EQ(second->startTimeInTrack(), seconds(c.offset));
    }
}

TEST(VEVideoBuilderSplit, ASectionUnderTwoSecondsIsLeftWhole) {
    VEVideoBuilder builder;
    // 1.99 s cannot give both parts a full second, whatever the cut. The refusal must come before
    // any change, so length, bound and place are checked afterwards.
    auto s = section(4, 0.5, 1.99, 3);
    EXPECT_FALSE(builder.videoSegmentWithVideoSegment(*s, seconds(1)));
    EXPECT_EQ(s->durationTime(), seconds(1.99));
    EXPECT_EQ(s->maxOfDurationTime(), seconds(3));
    EXPECT_EQ(s->startTimeInTrack(), seconds(4));
}

// The cut counts from the start of the section, not of the track. For a section at 10 s lasting 6
// s, a cut at 0.5 is moved to 1 and the first part ends at 11; a cut at 5.8 is moved to 5 and it
// ends at 15.
TEST(VEVideoBuilderSplit, TheTrackPlacesAndSourcePositionsOfThePartsFollowTheCut) {
    struct Case {
        double cut;
        double firstEnd;
    };
    for (const Case c : {Case{0.5, 11}, Case{5.8, 15}}) {
        VEVideoBuilder builder;
        auto first = section(10, 0, 6, 6);
        // Kept from before the split, to tell whether the first part still has the same transition
        // object afterwards.
        const auto item = first->transition();
        const auto second = builder.videoSegmentWithVideoSegment(*first, seconds(c.cut));
        ASSERT_TRUE(second);
        EXPECT_EQ(first->trackRange(), (av::TimeRange{seconds(10), seconds(c.firstEnd - 10)})) << c.cut;
        // The second part starts where the first ends and runs to the old end at 16, so the split
        // leaves neither gap nor overlap on the track.
        EXPECT_EQ(second->trackRange(), (av::TimeRange{seconds(c.firstEnd), seconds(16 - c.firstEnd)})) << c.cut;
        EXPECT_EQ(second->splitTime(), seconds(c.firstEnd - 10)) << c.cut;
        // The first part keeps what it was, bar its length and bound.
        EXPECT_EQ(first->uuid(), "FIRST");
        EXPECT_EQ(first->transition(), item);
        EXPECT_EQ(first->splitTime(), av::Time::zero());
        EXPECT_EQ(first->maxOfDurationTime(), seconds(c.firstEnd - 10));
        ASSERT_TRUE(first->filter());
        EXPECT_EQ(first->filterType(), 1);
        // The second is a new section of the same source.
        EXPECT_EQ(second->uuid().size(), 36u);
        // The second part gets its own default transition with its own UUID. Sharing the object
        // would let a change to one part's transition alter the other's.
        EXPECT_NE(second->transition(), item);
        expectDefaultTransition(second->transition(), "PROJECT");
        EXPECT_NE(second->transition()->uuid(), item->uuid());
        EXPECT_FALSE(second->filter());
        EXPECT_EQ(second->filterType(), 0);
        EXPECT_EQ(second->uuid_project(), "PROJECT");
        EXPECT_EQ(second->URL(), first->URL());
        EXPECT_EQ(second->renderSize(), ui::Size(1280, 720));
        EXPECT_TRUE(second->didMuteSound());
        EXPECT_EQ(second->type(), VEVideoSegment::kTypeVideo);
        EXPECT_EQ(second->volume(), 0.6);
        EXPECT_TRUE(second->isSilent());
        EXPECT_EQ(second->thumbH(), 40.0f);
        // The source end is not carried over: the first part had 6 s here, the second starts again
        // from zero.
        EXPECT_EQ(second->splitEndTime(), av::Time::zero());
    }
}

TEST(VEVideoBuilderSplit, TheSecondPartStaysWithinTheSource) {
    // In-point 2 s, 4 s shown of a 10 s source; cut 1.5 s in.
    VEVideoBuilder builder;
    auto first = section(0, 2, 4, 10);
    const auto second = builder.videoSegmentWithVideoSegment(*first, seconds(1.5));
    ASSERT_TRUE(second);
    // The first part's bound becomes in-point plus new length, 2 + 1.5 = 3.5, which is also where
    // the second part's source begins.
    EXPECT_EQ(first->maxOfDurationTime(), seconds(3.5));  // where the cut falls in the source
    EXPECT_EQ(second->splitTime(), seconds(3.5));
    EXPECT_EQ(second->durationTime(), seconds(2.5));
    // The second part keeps the bound of the whole source. Using its own length of 2.5 instead
    // would put the bound before its in-point at 3.5.
    EXPECT_EQ(second->maxOfDurationTime(), seconds(10));
    // Invariant: in-point plus length must not pass the bound. Here 3.5 + 2.5 = 6, within 10.
    EXPECT_FALSE(second->maxOfDurationTime() < second->splitTime().add(second->durationTime()));
    // The second part cut again keeps the bound too.
    const auto third = builder.videoSegmentWithVideoSegment(*second, seconds(1.2));
    ASSERT_TRUE(third);
    // In-points add up over repeated cuts: 3.5 + 1.2 = 4.7. The third part lasts 1.3 s, so it
    // still ends at 6 in the source.
    EXPECT_EQ(third->splitTime(), seconds(4.7));
    EXPECT_FALSE(third->maxOfDurationTime() < third->splitTime().add(third->durationTime()));
}

TEST(VEPIPBuilderSplit, TheSecondPartKeepsTheWindowButNotTheSound) {
    VEPIPBuilder builder;
    VEPIPSegment first;
    first.setUuid("PIP");
    first.setUuid_project("PROJECT");
    first.setURL("assets-library://asset/asset.MOV?id=Y&ext=MOV");
    first.setType(VEVideoSegment::kTypeVideo);
    first.setRenderSize({640, 480});
    first.setDidMuteSound(true);
    first.setVolume(0.7);
    first.setIsSilent(true);
    first.setThumbH(30);
    first.setStyle(3);
    first.setWindowScale({0.3, 0.3});
    first.setPosition({0.8, 0.8});
    first.setVisibleRect({0, 0, 1, 1});
    first.setIsPortrait(true);
    first.setStartTimeInTrack(seconds(5));
    first.setSplitTime(seconds(1));
    first.setDurationTime(seconds(3));
    first.setMaxOfDurationTime(seconds(8));
    // With 3 s of length the latest cut allowed is at 2 s, so this one is used as given and leaves
    // the second part exactly one second.
    const auto second = builder.pipSegmentWithPIPSegment(first, seconds(2));
    ASSERT_TRUE(second);
    EXPECT_EQ(first.durationTime(), seconds(2));
    // In-point 1 plus new length 2 gives a bound of 3, the same rule as for video sections.
    EXPECT_EQ(first.maxOfDurationTime(), seconds(3));
    // The second window starts at 5 + 2 = 7 on the track and lasts the remaining 3 − 2 = 1 s.
    EXPECT_EQ(second->trackRange(), (av::TimeRange{seconds(7), seconds(1)}));
    EXPECT_EQ(second->splitTime(), seconds(3));
    EXPECT_EQ(second->maxOfDurationTime(), seconds(8));
    EXPECT_NE(second->uuid(), "PIP");
    EXPECT_EQ(second->style(), 3);
    EXPECT_EQ(second->windowScale(), ui::Size(0.3, 0.3));
    EXPECT_EQ(second->position(), ui::Point(0.8, 0.8));
    EXPECT_EQ(second->visibleRect(), ui::Rect(0, 0, 1, 1));
    EXPECT_TRUE(second->isPortrait());
    EXPECT_EQ(second->thumbH(), 30.0f);
    EXPECT_EQ(second->URL(), first.URL());
    EXPECT_EQ(second->uuid_project(), "PROJECT");
    EXPECT_EQ(second->renderSize(), ui::Size(640, 480));
    EXPECT_TRUE(second->didMuteSound());
    // Unlike a split video section, the new window starts at volume 0 with isSilent cleared,
    // although the first had 0.7 and true. Only didMuteSound is carried over.
    EXPECT_EQ(second->volume(), 0.0);
    EXPECT_FALSE(second->isSilent());
    EXPECT_FALSE(second->transition());
    EXPECT_FALSE(second->layer());

    // The two-second minimum holds for windows too, and a refused split leaves the length alone.
    VEPIPSegment shortOne;
    shortOne.setDurationTime(seconds(1.99));
    EXPECT_FALSE(builder.pipSegmentWithPIPSegment(shortOne, seconds(1)));
    EXPECT_EQ(shortOne.durationTime(), seconds(1.99));
}

TEST(VETextBuilderTitle, ThreeSecondsOfTextForAProject) {
    auto project = std::make_shared<VEFilmProject>();
    auto generator = std::make_shared<VETextStyleGenerator>(project);
    VETextBuilder builder(generator);
    const auto title = builder.textSegmentWithStyle(4, "Coast", project->UUID());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Coast");
    EXPECT_EQ(title->style(), 4);
    EXPECT_EQ(title->uuid_project(), project->UUID());
    EXPECT_EQ(title->uuid().size(), 36u);
    // Value and timescale are checked one by one, which pins the 1800 ticks at 600 and not merely
    // some time equal to three seconds, such as 3 / 1.
    EXPECT_EQ(title->durationTime().value, 1800);
    EXPECT_EQ(title->durationTime().timescale, 600);
    EXPECT_EQ(title->maxOfDurationTime(), av::Time::make(1800, 600));
    EXPECT_EQ(title->startTimeInTrack(), av::Time::zero());
    EXPECT_EQ(title->splitTime(), av::Time::zero());
    EXPECT_FALSE(title->layer());
    // Empty text still makes a title with a UUID of its own, whereas an empty project UUID is
    // refused with null.
    const auto empty = builder.textSegmentWithStyle(1, "", project->UUID());
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->layer());
    EXPECT_NE(empty->uuid(), title->uuid());
    EXPECT_FALSE(builder.textSegmentWithStyle(1, "Coast", ""));
    generator.reset();  // held weakly: titles are still made
    EXPECT_TRUE(builder.textSegmentWithStyle(2, "Bay", project->UUID()));
}

TEST_F(VEBuildersTest, ANewSectionFromAMovieFile) {
    VEVideoBuilder builder;
    builder.setProject(project_);
    // The space in the name is there to test the URL: it must be escaped as %20 and turn back into
    // the same path.
    const std::string path = greyMovie("a b.mov", 64, 48, 45);
    const auto movie = av::Asset::open(path);
    ASSERT_TRUE(movie);
    const auto s = builder.videoSegmentWithAVAsset(movie);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->URL(), "file://" + fnd::files::join(fnd::container::tmpPath(), "a%20b.mov"));
    EXPECT_EQ(av::filePathOfURL(s->URL()), path);
    EXPECT_EQ(s->type(), VEVideoSegment::kTypeVideo);
    EXPECT_EQ(s->renderSize(), ui::Size(64, 48));
    EXPECT_EQ(s->durationTime(), movie->duration());
    EXPECT_EQ(s->maxOfDurationTime(), movie->duration());
    // Compared with a tolerance, since the length is read from the written file; 0.05 s is a
    // little more than one picture at 30 a second.
    EXPECT_NEAR(s->durationTime().seconds(), 1.5, 0.05);
    EXPECT_EQ(s->uuid().size(), 36u);
    EXPECT_EQ(s->uuid_project(), project_->UUID());
    EXPECT_EQ(s->startTimeInTrack(), av::Time::zero());
    EXPECT_EQ(s->splitTime(), av::Time::zero());
    EXPECT_EQ(s->splitEndTime(), av::Time::zero());
    EXPECT_FALSE(s->didMuteSound());
    EXPECT_FALSE(s->isSilent());
    EXPECT_EQ(s->volume(), 1.0);
    EXPECT_EQ(s->thumbH(), 0.0f);
    EXPECT_FALSE(s->filter());
    expectDefaultTransition(s->transition(), project_->UUID());
    // Refused: no asset, a file that is no movie.
    EXPECT_FALSE(builder.videoSegmentWithAVAsset(nullptr));
    // The name ends in .mov but the content is plain text, so the extension alone must not be
    // enough to get a section.
    const std::string notes = fnd::files::join(fnd::container::tmpPath(), "notes.mov");
    fnd::files::writeAtomically(notes, fnd::Data::fromString("not a movie").view());
    EXPECT_FALSE(builder.videoSegmentWithAVAsset(av::Asset::open(notes)));
}

TEST_F(VEBuildersTest, NewSectionsAndWindowsFromTheLibrary) {
    auto library = photos::Library::shared();
    fnd::OptionalError error;
    const auto video = library->writeVideoAtPath(greyMovie("clip.mov", 64, 48, 45), &error);
    ASSERT_TRUE(video) << error->description();
    VEVideoBuilder builder;
    builder.setProject(project_);
    const auto s = builder.videoSegmentWithAsset(*video);
    ASSERT_TRUE(s);
    // A section made from a library asset keeps the library's URL, not the path of the movie that
    // was stored.
    EXPECT_EQ(s->URL(), video->url);
    EXPECT_EQ(s->type(), VEVideoSegment::kTypeVideo);
    EXPECT_EQ(s->renderSize(), ui::Size(64, 48));
    EXPECT_NEAR(s->durationTime().seconds(), 1.5, 0.05);

    // The window scale is a fraction of the playback size, so the size is set before the window is
    // made: 120 / 320 = 0.375 and 90 / 180 = 0.5.
    VEHelper::setPlaybackSize({320, 180});
    VEPIPBuilder pipBuilder;
    pipBuilder.setProject(project_);
    const auto maker = VEPIPStyleMaker::generatorWithProject(project_);
    pipBuilder.setStyleGenerator(maker);
    const auto window = pipBuilder.pipSegmentWithAsset(*video);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->style(), VEPIPSegment::kDefaultStyle);
    EXPECT_EQ(window->URL(), video->url);
    EXPECT_EQ(window->uuid_project(), project_->UUID());
    EXPECT_EQ(window->durationTime(), window->maxOfDurationTime());
    EXPECT_EQ(window->renderSize(), ui::Size(64, 48));
    // Laid out by the style maker: 64 × 48 becomes a 120 × 90 point window in the 320 × 180 view.
    EXPECT_EQ(window->windowScale(), ui::Size(0.375, 0.5));
    EXPECT_EQ(window->volume(), 0.0);
    EXPECT_FALSE(window->transition());
    // A style passed by the caller replaces the default, and 0 counts as a real style, not as
    // "none given".
    EXPECT_EQ(pipBuilder.pipSegmentWithAsset(*video, 0)->style(), 0);

    // A movie that is only its header has no video track; an asset without a URL is refused.
    const auto headerOnly = library->writeVideoAtPath(photostest::movie("header.mov"), &error);
    ASSERT_TRUE(headerOnly);
    EXPECT_FALSE(builder.videoSegmentWithAsset(*headerOnly));
    EXPECT_FALSE(pipBuilder.pipSegmentWithAsset(*headerOnly));
    // Only the URL is cleared in this copy. The movie itself is still good, so the refusal comes
    // from the empty URL.
    photos::Asset unnamed = *video;
    unnamed.url.clear();
    EXPECT_FALSE(builder.videoSegmentWithAsset(unnamed));
}

TEST_F(VEBuildersTest, APhotoLastsThreeSecondsAtItsUprightSize) {
    auto library = photos::Library::shared();
    fnd::OptionalError error;
    // EXIF 6: stored a quarter turn from upright; EXIF 1: upright.
    const auto turned = library->writeImageData(photostest::jpeg(40, 30, 6), "JPG", &error);
    const auto upright = library->writeImageData(photostest::jpeg(40, 30, 1), "JPG", &error);
    ASSERT_TRUE(turned && upright);
    struct Case {
        // Held by reference, so the library assets must outlive the list of cases.
        const photos::Asset& asset;
        ui::Size size;
        int orientation;
    };
    // Both files store 40 × 30 pixels. The quarter turn swaps the sides of the first to 30 × 40,
    // and the second keeps its own.
    for (const Case& c : {Case{*turned, {30, 40}, 0}, Case{*upright, {40, 30}, 2}}) {
        const auto parser = VEAssetParser::parser();
        ASSERT_TRUE(parser->checkAsset(c.asset)) << c.asset.url;
        EXPECT_EQ(parser->type(), VEAssetParser::kTypePhoto);
        EXPECT_EQ(parser->naturalSize(), c.size);
        EXPECT_EQ(parser->orientation(), c.orientation);
        // A photo has no length of its own, so it gets 1800 / 600, three seconds.
        EXPECT_EQ(parser->timeDuration(), av::Time::make(1800, 600));
        EXPECT_EQ(parser->URL(), c.asset.url);
    }
    VEVideoBuilder builder;
    const auto s = builder.videoSegmentWithAsset(*turned);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->type(), VEVideoSegment::kTypePhoto);
    EXPECT_EQ(s->durationTime(), av::Time::make(1800, 600));
    EXPECT_EQ(s->renderSize(), ui::Size(30, 40));
    EXPECT_EQ(s->uuid_project(), "");  // no project given

    // A refused check leaves what the last good one found.
    const auto parser = VEAssetParser::parser();
    // The upright photo is checked first because its 40 × 30 differs from the turned photo's 30 ×
    // 40. If the failed check overwrote anything, the size or the URL would show it.
    ASSERT_TRUE(parser->checkAsset(*upright));
    photos::Asset gone = *turned;
    // Removing the file makes the next check fail while the asset's URL and path are still filled
    // in.
    fnd::files::remove(gone.path);
    EXPECT_FALSE(parser->checkAsset(gone));
    EXPECT_EQ(parser->naturalSize(), ui::Size(40, 30));
    EXPECT_EQ(parser->URL(), upright->url);
}

}  // namespace vebuilderstests
