// The template loader on a bundle the test writes (songs of known length,
// covers, the plist): the segment rule with its odd cases, templates left
// out, the music clip and its cover; and the resource the application ships.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "av/Asset.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "editor/ZYRVETemplateLoader.h"
#include "fnd/Container.h"
#include "fnd/Data.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/TestMedia.h"
#include "ui/Image.h"

namespace {

// One segment as (type, begin, duration).
struct Seg {
    unsigned type;
    double begin;
    double duration;
};

// Keeps the order given, even when starts go backwards or repeat; the segment cases depend on
// that.
fnd::Value entries(const std::vector<std::pair<double, int>>& starts) {
    fnd::Array a;
    for (const auto& [start, type] : starts) a.push_back(fnd::Dictionary{{"start", start}, {"type", type}});
    return a;
}

fnd::Value templateEntry(const std::string& title, const std::string& music, const std::string& cover,
                         std::optional<fnd::Value> segments) {
    fnd::Dictionary d{{"title", title}, {"bundle_file_name", music}, {"bundle_thumbnail", cover}};
    // Without a value the key is left out altogether, which the loader treats differently from an
    // empty array.
    if (segments) d.set("segments", *segments);
    return d;
}

class TemplateLoaderTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The resource path is global, so the shipped one is saved before it is replaced; TearDown
        // and the test of the shipped resource both need it.
        shippedResources_ = fnd::bundle::resourcePath();
        fnd::bundle::setResourcePath(bundle_.path());
        // Covers are looked up by name, so a picture cached under the same name from another
        // bundle must not answer for this one.
        ui::Image::clearCache();
    }
    void TearDown() override {
        // Without this, later tests in the process would go on looking for resources in this
        // test's temporary directory.
        fnd::bundle::setResourcePath(shippedResources_);
        ui::Image::clearCache();
        AppTest::TearDown();
    }

    std::string bundleFile(const std::string& name) const { return fnd::files::join(bundle_.path(), name); }
    void writeSong(const std::string& name, double seconds) const {
        ASSERT_TRUE(avtest::writeToneWav(bundleFile(name), seconds, 0.2));
    }
    void writeCover(const std::string& name) const {
        // The file gets the .png ending, while the plist entries name the cover without it.
        ASSERT_TRUE(ui::Image::solid(ui::Color(0.2, 0.4, 0.6, 1), {64, 36})->writePng(bundleFile(name + ".png")));
    }
    void writeResource(fnd::Array templates) const {
        ASSERT_TRUE(fnd::plist::writeFile(bundleFile("AudioTemplate.plist"), fnd::Value(std::move(templates))));
    }
    // One template over a 10 s song with the given "segments" value.
    std::shared_ptr<ZYRVETemplateModel> loadOne(std::optional<fnd::Value> segments) const {
        // Each call overwrites the same song and plist, so a test may call this repeatedly; the
        // loader is made only after both are in place.
        writeSong("song.wav", 10);
        writeResource({templateEntry("Song", "song.wav", "", std::move(segments))});
        ZYRVETemplateLoader loader;
        // Null unless exactly one template loaded. The returned shared pointer keeps the model
        // alive after the local loader is gone.
        return loader.getTemplates().size() == 1 ? loader.getTemplates()[0] : nullptr;
    }

    std::string shippedResources_;
    // The fixture is built anew for each test, so each begins with an empty bundle.
    fnd::testing::TempDir bundle_;
};

// A model without segments and one with an empty list both come out empty here; tests that care
// about the difference check has_value() themselves.
std::vector<Seg> segs(const ZYRVETemplateModel& model) {
    std::vector<Seg> out;
    for (const auto& s : model.segments().value_or(ZYRVETemplateModel::Segments{}))
        out.push_back({s->type(), s->beginTime(), s->duration()});
    return out;
}

void expectSegments(const std::vector<Seg>& got, const std::vector<Seg>& want, const std::string& what) {
    // Fatal, since the loop indexes both lists; it leaves only this helper, and the caller goes on
    // to its next case.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].type, want[i].type) << what << " segment " << i;
        EXPECT_NEAR(got[i].begin, want[i].begin, 1e-9) << what << " segment " << i;
        EXPECT_NEAR(got[i].duration, want[i].duration, 1e-9) << what << " segment " << i;
    }
}

TEST_F(TemplateLoaderTest, SegmentsFollowTheEntriesToTheMusicsEnd) {
    // A segment runs from its entry's start to the next entry's start, the last one to the music's
    // end, and one with no positive length is dropped. If the first start is after 0, a segment of
    // type 0 fills the gap before it.
    struct Case {
        const char* what;
        std::vector<std::pair<double, int>> starts;
        std::vector<Seg> want;
    };
    // With the 10 s song: starts 2 and 2 leave the first entry no length, so 0 to 2 is lead-in and
    // the second runs 8 s. For 6 then 3 the first is dropped, but its lead-in of 6 stays. For 4
    // then 12 the first lasts 12 − 4 = 8, and the second, past the end, goes. On the grid, 0.3334
    // · 600 = 200.04 becomes 200.
    const std::vector<Case> cases = {
        {"no entries: the whole music", {}, {{0, 0, 10}}},
        {"from 0", {{0, 1}, {4, 2}}, {{1, 0, 4}, {2, 4, 6}}},
        {"a lead-in of type 0", {{3, 1}}, {{0, 0, 3}, {1, 3, 7}}},
        {"the same start twice", {{2, 1}, {2, 2}}, {{0, 0, 2}, {2, 2, 8}}},
        {"a start beyond the end", {{4, 1}, {12, 2}}, {{0, 0, 4}, {1, 4, 8}}},
        {"a start before the previous", {{6, 1}, {3, 2}}, {{0, 0, 6}, {2, 3, 7}}},
        {"a start at the end", {{4, 1}, {10, 2}}, {{0, 0, 4}, {1, 4, 6}}},
        {"starts on the 1/600 s grid", {{0.3334, 1}}, {{0, 0, 200.0 / 600}, {1, 200.0 / 600, 10 - 200.0 / 600}}},
    };
    for (const auto& c : cases) {
        const auto model = loadOne(entries(c.starts));
        // Fatal, as the model is dereferenced next; loadOne gives null when the template was left
        // out.
        ASSERT_TRUE(model) << c.what;
        ASSERT_TRUE(model->segments().has_value()) << c.what;
        expectSegments(segs(*model), c.want, c.what);
    }
}

TEST_F(TemplateLoaderTest, EntriesThatAreNoDictionariesAreSkipped) {
    fnd::Array mixed = entries({{5, 1}}).array();
    mixed.insert(mixed.begin(), fnd::Value("5"));
    // Placed after the real entry to show that a skipped value does not end the segment before it:
    // that one still runs from 5 to the music's end at 10.
    mixed.push_back(fnd::Value(7));
    const auto model = loadOne(fnd::Value(mixed));
    ASSERT_TRUE(model);
    expectSegments(segs(*model), {{0, 0, 5}, {1, 5, 5}}, "mixed");
}

TEST_F(TemplateLoaderTest, NoSegmentsArrayGivesNoSegments) {
    // No key, a dictionary and a string: each must give no list at all, whereas an empty array
    // gives one segment over the whole music.
    for (const auto& value : {std::optional<fnd::Value>(), std::optional<fnd::Value>(fnd::Dictionary{{"start", 1.0}}),
                              std::optional<fnd::Value>(fnd::Value("0,4,8"))}) {
        const auto model = loadOne(value);
        ASSERT_TRUE(model);
        EXPECT_FALSE(model->segments().has_value()) << (value ? value->description() : "none");
        // The music still comes with it.
        EXPECT_DOUBLE_EQ(model->sorceClip()->clipEndTime(), 10);
    }
}

TEST_F(TemplateLoaderTest, TemplatesWithoutTheirMusicAreLeftOut) {
    writeSong("a.wav", 6);
    // The space and the percent sign must survive the trip into a file URL and back, checked below
    // with filePathOfURL.
    writeSong("c 100%.wav", 8);
    writeCover("a_cover");
    // The file exists but is no audio: its template is kept, with a length of 0, unlike one whose
    // file is missing.
    ASSERT_TRUE(fnd::files::writeAtomically(bundleFile("junk.m4a"), fnd::Data::fromString("not a song at all")));
    fnd::Dictionary noMusic{{"title", "No music"}, {"segments", entries({})}};
    // Of the seven entries three remain: A, C and Junk. Out go the string, the missing file, the
    // entry with no file name and the name that climbs out of the bundle.
    writeResource({
        templateEntry("A", "a.wav", "a_cover", entries({})),
        fnd::Value("not a template"),
        templateEntry("B", "missing.m4a", "a_cover", entries({})),
        noMusic,
        templateEntry("Escape", "../a.wav", "", entries({})),
        templateEntry("C", "c 100%.wav", "no_such_cover", entries({{2, 1}})),
        templateEntry("Junk", "junk.m4a", "", entries({{2, 1}})),
    });
    ZYRVETemplateLoader loader;
    auto& templates = loader.getTemplates();
    ASSERT_EQ(templates.size(), 3u);
    // Equal addresses show that the loader returns a reference to its own list and not a fresh
    // copy for each call.
    EXPECT_EQ(&templates, &loader.getTemplates());  // the list itself

    const std::vector<std::string> names = {"A", "C", "Junk"};
    const std::vector<std::string> files = {"a.wav", "c 100%.wav", "junk.m4a"};
    const std::vector<double> lengths = {6, 8, 0};
    for (std::size_t i = 0; i < templates.size(); ++i) {
        const auto& t = *templates[i];
        EXPECT_EQ(t.templateName(), names[i]);
        // The index counts the templates kept, not the entries read: C is the sixth entry but has
        // index 1.
        EXPECT_EQ(t.templateIndex(), static_cast<int>(i));
        const auto& clip = t.sorceClip();
        // Fatal, because the lines below go through both pointers.
        ASSERT_TRUE(clip && clip->sourceObject());
        EXPECT_EQ(clip->sourceObject()->veLocationType(), 4u);
        EXPECT_EQ(clip->sourceObject()->veResourceType(), 3u);
        const std::string url = clip->sourceObject()->veAccessUrl();
        // rfind with position 0 can match only at the very start, so this is a test for the
        // prefix.
        EXPECT_EQ(url.rfind("file://", 0), 0u) << url;
        EXPECT_EQ(av::filePathOfURL(url), bundleFile(files[i]));
        EXPECT_DOUBLE_EQ(clip->clipStartTime(), 0);
        EXPECT_NEAR(clip->clipEndTime(), lengths[i], 1e-6);
        EXPECT_NEAR(clip->sourceObject()->vePlaybackDuration(), lengths[i], 1e-6);
    }
    // The cover as the one thumbnail; none when the picture is missing.
    ASSERT_EQ(templates[0]->sorceClip()->thumbnails().size(), 1u);
    const auto& cover = templates[0]->sorceClip()->thumbnails()[0];
    ASSERT_TRUE(cover->image());
    EXPECT_EQ(cover->image()->pixelWidth(), 64);
    EXPECT_EQ(cover->thumbnailSize().width, cover->image()->size().width);
    // A cover that cannot be found costs only the thumbnail; the template itself stays.
    EXPECT_TRUE(templates[1]->sorceClip()->thumbnails().empty());
    // One entry at 2 in an 8 s song: a lead-in from 0 to 2, then 6 s of type 1.
    expectSegments(segs(*templates[1]), {{0, 0, 2}, {1, 2, 6}}, "C");
    // A music that opens as nothing has no length, so no segment reaches past its start.
    expectSegments(segs(*templates[2]), {{0, 0, 2}}, "Junk");
}

TEST_F(TemplateLoaderTest, AMissingOrDamagedResourceGivesNoTemplates) {
    // Present from the start, so that in the last case below the music is there and only the shape
    // of the root can be the reason for an empty list.
    writeSong("a.wav", 6);
    {
        ZYRVETemplateLoader loader;
        EXPECT_TRUE(loader.getTemplates().empty()) << "missing";
    }
    // An empty file, XML that breaks off inside a key, and bytes that are no property list.
    const std::vector<std::string> damaged = {"", "<?xml version=\"1.0\"?><plist><array><dict><key>title",
                                              "\x01\x02\x03 binary noise"};
    for (const auto& text : damaged) {
        ASSERT_TRUE(fnd::files::writeAtomically(bundleFile("AudioTemplate.plist"), fnd::Data::fromString(text)));
        // A new loader for each text, so that no result is carried over from the previous file.
        ZYRVETemplateLoader loader;
        EXPECT_TRUE(loader.getTemplates().empty()) << text;
    }
    // A root that is no array.
    ASSERT_TRUE(fnd::plist::writeFile(bundleFile("AudioTemplate.plist"),
                                      templateEntry("A", "a.wav", "", entries({}))));
    ZYRVETemplateLoader loader;
    EXPECT_TRUE(loader.getTemplates().empty());
}

TEST_F(TemplateLoaderTest, SecondsRoundToTheNearest600th) {
    EXPECT_DOUBLE_EQ(ZYRVETemplateLoader::clipToCMTime(1.0 / 3), 200.0 / 600);
    // The halfway point is 1/1200 s, about 0.00083: 0.0008 · 600 = 0.48 goes down to 0, while
    // 0.0009 · 600 = 0.54 goes up to 1.
    EXPECT_DOUBLE_EQ(ZYRVETemplateLoader::clipToCMTime(0.0008), 0);
    EXPECT_DOUBLE_EQ(ZYRVETemplateLoader::clipToCMTime(0.0009), 1.0 / 600);
    EXPECT_DOUBLE_EQ(ZYRVETemplateLoader::clipToCMTime(5.333), 3200.0 / 600);
    // Negative seconds are rounded, not clamped to 0; −2.5 is exactly −1500/600 and stays as it
    // is.
    EXPECT_DOUBLE_EQ(ZYRVETemplateLoader::clipToCMTime(-2.5), -2.5);
}

TEST_F(TemplateLoaderTest, TheShippedResourceLoadsAllFourTemplates) {
    // SetUp pointed the bundle at the empty test directory, so the shipped path must be back
    // before the default loader is asked for.
    fnd::bundle::setResourcePath(shippedResources_);
    const auto loader = ZYRVETemplateLoader::defaultLoader();
    // Repeated calls give the same instance.
    EXPECT_EQ(loader, ZYRVETemplateLoader::defaultLoader());
    const auto& templates = loader->getTemplates();
    ASSERT_EQ(templates.size(), 4u);
    bool logo = false;
    for (std::size_t i = 0; i < templates.size(); ++i) {
        const auto& t = *templates[i];
        // Adds the template's name to any failure in this pass of the loop.
        SCOPED_TRACE(t.templateName());
        EXPECT_FALSE(t.templateName().empty());
        EXPECT_EQ(t.templateIndex(), static_cast<int>(i));
        const double length = t.sorceClip()->clipEndTime();
        EXPECT_GE(length, 30);
        EXPECT_LE(length, 60.1);
        ASSERT_EQ(t.sorceClip()->thumbnails().size(), 1u);
        const auto& cover = t.sorceClip()->thumbnails()[0]->image();
        ASSERT_TRUE(cover);
        // The cast keeps the division from being done in whole numbers, where 16:9 would come out
        // as 1.
        EXPECT_NEAR(double(cover->pixelWidth()) / cover->pixelHeight(), 16.0 / 9, 0.01);
        ASSERT_TRUE(t.segments().has_value());
        const auto& segments = *t.segments();
        ASSERT_FALSE(segments.empty());
        // Back to back from 0 to the music's end, each 2 to 6 s.
        double at = 0;
        for (const auto& s : segments) {
            // at holds the end of the previous segment, so a gap or an overlap fails here.
            EXPECT_NEAR(s->beginTime(), at, 1e-9);
            EXPECT_GE(s->duration(), 2 - 1e-9);
            EXPECT_LE(s->duration(), 6 + 1e-9);
            at = s->beginTime() + s->duration();
            // Gathered over all the templates: one segment of this type anywhere is enough.
            logo = logo || s->type() == kZYRVETemplateSegmentTypeLogo;
        }
        EXPECT_NEAR(at, length, 1e-9);
    }
    EXPECT_TRUE(logo);
    // One template's first entry starts after 0: its lead-in is a slot of type 0.
    const auto resource = fnd::plist::readFile(fnd::bundle::pathForResource("AudioTemplate", "plist"));
    ASSERT_TRUE(resource);
    bool leadIn = false;
    // Read from the plist itself, because in the loaded model the lead-in is already an ordinary
    // segment starting at 0. The cast makes the index an unmistakable number, as a bare 0 could
    // also pass for a null pointer.
    for (const auto& entry : resource->array()) leadIn = leadIn || entry["segments"][std::size_t(0)]["start"].toDouble() > 0;
    EXPECT_TRUE(leadIn);
}

}  // namespace
