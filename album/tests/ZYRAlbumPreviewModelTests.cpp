// The preview's decisions without a window: page tiling and the announced
// page, the panels' exclusivity, the top bar per item, the zoom ranges, and
// the photo information texts with the faults a file may bring.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "album/ZYRAlbumPreviewInfoModel.h"
#include "album/ZYRAlbumPreviewModel.h"
#include "fnd/Value.h"

namespace preview_model_tests {

using ZYRAlbumPreview::Panel;
using ZYRAlbumPreview::Panels;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A page counts as soon as it touches the bounds. For 3000 the edges lie at 3000 / 667 = 4.5 and
// 3667 / 667 = 5.5 pages, which gives 4 and 5. For 5 * w they lie exactly at 5 and 6, so page 4,
// which ends where the bounds begin, is kept too. The result is then limited to the items there
// are: at -100 the right edge is 567, inside page 0, and no page -1 is returned.
TEST(ZYRAlbumPreviewModel, PagesOverlappingTheBounds) {
    const double w = 667;
    struct Case {
        double minX;
        int count;
        int first, last;  // last < first: none
    } cases[] = {
        {0, 12, 0, 1},            // at a boundary the page on each side stays
        {5 * w, 12, 4, 6},
        {3000, 12, 4, 5},         // between pages 4 and 5
        {11 * w, 12, 10, 11},     // the last page: no page past the end
        {-100, 12, 0, 0},         // bounced before the first page
        {13 * w, 12, 0, -1},      // past the end
        {0, 0, 0, -1},            // no items
        {0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        const auto r = ZYRAlbumPreview::pagesForBounds(c.minX, c.minX + w, w, c.count);
        SCOPED_TRACE(c.minX);
        // Such a row only says that the range is empty. Its numbers are not compared, so the
        // function is free in how it expresses an empty range.
        if (c.last < c.first) {
            EXPECT_TRUE(r.empty());
            continue;
        }
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.last, c.last);
    }
    // A page width of zero must give an empty range instead of a division by zero. NaN and 1e300
    // have no page number that fits an int, so they must be caught before any conversion.
    EXPECT_TRUE(ZYRAlbumPreview::pagesForBounds(0, 0, 0, 12).empty());
    EXPECT_TRUE(ZYRAlbumPreview::pagesForBounds(kNaN, kNaN, w, 12).empty());
    EXPECT_TRUE(ZYRAlbumPreview::pagesForBounds(1e300, 1e300 + w, w, 12).empty());
}

TEST(ZYRAlbumPreviewModel, TheAnnouncedPageRoundsHalvesAwayFromZero) {
    const double w = 667;
    struct Case {
        double pages;
        int page;
    } cases[] = {{4.5, 5}, {4.49, 4}, {5, 5}, {0, 0}, {-0.5, -1}, {-0.4, 0}, {11.5, 12}};
    for (const auto& c : cases) EXPECT_EQ(ZYRAlbumPreview::pageForOffset(c.pages * w, w), c.page) << c.pages;
    // No page number exists without a page width, nor for an offset that is NaN or too large for
    // an int.
    EXPECT_EQ(ZYRAlbumPreview::pageForOffset(100, 0), std::nullopt);
    EXPECT_EQ(ZYRAlbumPreview::pageForOffset(kNaN, w), std::nullopt);
    EXPECT_EQ(ZYRAlbumPreview::pageForOffset(1e300, w), std::nullopt);
}

// The starting states have at most one panel open, and so must the results. From share, the info
// button gives info alone; pressed on its own open panel, a button leaves none open.
TEST(ZYRAlbumPreviewModel, APanelButtonFlipsItsPanelAndClosesTheOthers) {
    const Panels share{true, false, false}, info{false, true, false}, comments{false, false, true};
    struct Case {
        Panels from;
        Panel button;
        Panels to;
    } cases[] = {
        {Panels::none(), Panel::Share, share},     {Panels::none(), Panel::PhotoInfo, info},
        {Panels::none(), Panel::Comments, comments}, {share, Panel::PhotoInfo, info},
        {info, Panel::Comments, comments},         {comments, Panel::Share, share},
        {info, Panel::PhotoInfo, Panels::none()},  {share, Panel::Share, Panels::none()},
    };
    for (const auto& c : cases) {
        // The toggle returns a new value and leaves the state it is called on alone, which is what
        // lets it run on a const case.
        const Panels p = c.from.toggled(c.button);
        EXPECT_EQ(p.share, c.to.share);
        EXPECT_EQ(p.photoInfo, c.to.photoInfo);
        EXPECT_EQ(p.comments, c.to.comments);
        EXPECT_LE(int(p.share) + int(p.photoInfo) + int(p.comments), 1);
    }
}

// The info button is hidden only where both conditions meet, a local file that is a video. The
// mode depends on the local flag alone: 1 for local files, 0 for the others.
TEST(ZYRAlbumPreviewModel, TheInfoButtonAndThePreviewModePerItem) {
    struct Case {
        bool local;
        unsigned type;
        bool infoHidden;
        int mode;
    } cases[] = {
        {true, ZYRAlbumContentTypePhoto, false, 1},
        {true, ZYRAlbumContentTypeVideo, true, 1},
        {false, ZYRAlbumContentTypeVideoPool, false, 0},
        {false, ZYRAlbumContentTypeVideo, false, 0},
    };
    for (const auto& c : cases) {
        ZYRAlbumModel item;
        item.setIsLocalFile(c.local);
        item.setContentTypeEnum(c.type);
        EXPECT_EQ(ZYRAlbumPreview::infoButtonHiddenFor(item), c.infoHidden) << c.type;
        EXPECT_EQ(ZYRAlbumPreview::previewModeFor(item), c.mode);
    }
}

// The minimum is the scale that fits the whole picture, the smaller of the two ratios: 320 / 4000
// = 0.08 against 568 / 3000 = 0.19. The maximum stays at 1, the picture's own size.
TEST(ZYRAlbumPreviewModel, ZoomRangesOnAPhonePage) {
    auto big = ZYRAlbumPreview::zoomRangeFor(4000, 3000, 320, 568);
    ASSERT_TRUE(big);
    EXPECT_DOUBLE_EQ(big->minimum, 0.08);  // 1 / 12.5
    EXPECT_DOUBLE_EQ(big->maximum, 1);
    EXPECT_DOUBLE_EQ(big->scrollMaximum(false), 1);
    // With true the upper limit drops to the fitted scale, so there is nothing left to zoom. A
    // video page works with this limit.
    EXPECT_DOUBLE_EQ(big->scrollMaximum(true), 0.08);
    auto small = ZYRAlbumPreview::zoomRangeFor(100, 50, 320, 568);
    ASSERT_TRUE(small);
    // The ratios are 320 / 100 = 3.2 and 568 / 50 = 11.36. The fitted scale is kept though it
    // exceeds 1, so users of the range must not assume that the minimum is below the maximum.
    EXPECT_DOUBLE_EQ(small->minimum, 3.2);  // above the maximum
    EXPECT_DOUBLE_EQ(small->maximum, 1);
    // A side that is zero or not finite, on the picture or on the page, yields no range at all, so
    // no bad scale reaches a scroll view.
    EXPECT_FALSE(ZYRAlbumPreview::zoomRangeFor(0, 50, 320, 568));
    EXPECT_FALSE(ZYRAlbumPreview::zoomRangeFor(100, 50, 0, 568));
    EXPECT_FALSE(ZYRAlbumPreview::zoomRangeFor(kNaN, 50, 320, 568));
    EXPECT_FALSE(ZYRAlbumPreview::zoomRangeFor(kInf, 50, 320, 568));
}

// Up to one second the text is a fraction with the rounded inverse: 1 / 0.004 = 250 gives 1/250.
// Above that it is the seconds with one decimal and a double quote mark, so 1.04 reads 1.0. A
// missing, zero, negative or non-finite time gives an empty text.
TEST(ZYRAlbumPreviewInfoModel, ExposureTimes) {
    struct Case {
        std::optional<double> t;
        const char* text;
    } cases[] = {
        {0.004, "1/250"},
        {2.5, "2.5\""},
        {std::nullopt, ""},
        {0.0, ""},
        {1.0, "1/1"},
        {1.04, "1.0\""},
        {1.0 / 3, "1/3"},
        {-0.004, ""},
        {kNaN, ""},
        {kInf, ""},
        {-kInf, ""},
        {1e-12, ""},                            // 1 / t would not fit
        {1.0 / 2147483648.0, "1/2147483648"},  // the shortest that fits
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZYRAlbumPreviewInfo::exposureTimeText(c.t), c.text) << (c.t ? *c.t : -1);
}

TEST(ZYRAlbumPreviewInfoModel, NumbersAndDimensions) {
    EXPECT_EQ(ZYRAlbumPreviewInfo::numberText(2.8), "2.8");
    EXPECT_EQ(ZYRAlbumPreviewInfo::numberText(3.0), "3");
    // Negative zero must not show its sign, and a whole number such as 3.0 loses its decimals.
    EXPECT_EQ(ZYRAlbumPreviewInfo::numberText(-0.0), "0");
    EXPECT_EQ(ZYRAlbumPreviewInfo::numberText(kNaN), "");
    EXPECT_EQ(ZYRAlbumPreviewInfo::numberText(std::nullopt), "");
    EXPECT_EQ(ZYRAlbumPreviewInfo::dimensionsText(4000.0, 3000.0), "4000 x 3000");
    // One missing or infinite side empties the whole text, so the panel does not show half a
    // dimension.
    EXPECT_EQ(ZYRAlbumPreviewInfo::dimensionsText(4000.0, std::nullopt), "");
    EXPECT_EQ(ZYRAlbumPreviewInfo::dimensionsText(std::nullopt, 3000.0), "");
    EXPECT_EQ(ZYRAlbumPreviewInfo::dimensionsText(4000.0, kInf), "");
}

TEST(ZYRAlbumPreviewInfoModel, AnItemsTextsAndTheCommunityVariant) {
    ZYRAlbumModel item;
    item.setDateString("02/03/2015");
    item.setDeviceMake("Maker");
    item.setDeviceModel("Cam 1");
    item.setPixelXDimension(4000);
    item.setPixelYDimension(3000);
    item.setFNumber(2.8);
    item.setExposureProgram(2);
    item.setExposureTime(0.004);
    item.setIsoSpeedRatings("100");
    auto t = ZYRAlbumPreviewInfo::textsFor(item);
    EXPECT_EQ(t.createdDate, "02/03/2015");
    EXPECT_EQ(t.deviceMake, "Maker");
    EXPECT_EQ(t.deviceModel, "Cam 1");
    EXPECT_EQ(t.dimensions, "4000 x 3000");
    EXPECT_EQ(t.fNumber, "2.8");
    EXPECT_EQ(t.exposureProgram, "2");
    EXPECT_EQ(t.exposureTime, "1/250");
    EXPECT_EQ(t.iso, "100");

    auto e = ZYRAlbumPreviewInfo::textsFor(ZYRAlbumModel{});
    // The five texts are joined, so a single comparison with the empty string proves that all of
    // them are empty.
    EXPECT_EQ(e.dimensions + e.fNumber + e.exposureProgram + e.exposureTime + e.iso, "");

    // The community variant is given only a date, a make and a model. The date is cut to its day,
    // here 10 of 19 characters, and a shorter text such as 2015 is kept whole.
    auto c = ZYRAlbumPreviewInfo::communityTexts("2015-03-02 10:00:00", "Maker", "Cam 1");
    EXPECT_EQ(c.createdDate, "2015-03-02");
    EXPECT_EQ(c.deviceMake, "Maker");
    EXPECT_EQ(c.deviceModel, "Cam 1");
    EXPECT_EQ(c.dimensions + c.fNumber + c.exposureProgram + c.exposureTime + c.iso, "");
    EXPECT_EQ(ZYRAlbumPreviewInfo::communityTexts("2015", "", "").createdDate, "2015");
}

// A null argument leaves its key out of the dictionary instead of storing a null, so the cases can
// describe an entry that is missing.
fnd::Dictionary gpsMeta(fnd::Value latRef, fnd::Value lat, fnd::Value lonRef, fnd::Value lon) {
    fnd::Dictionary gps;
    if (!latRef.isNull()) gps["LatitudeRef"] = latRef;
    if (!lat.isNull()) gps["Latitude"] = lat;
    if (!lonRef.isNull()) gps["LongitudeRef"] = lonRef;
    if (!lon.isNull()) gps["Longitude"] = lon;
    fnd::Dictionary meta;
    meta["{GPS}"] = fnd::Value(std::move(gps));
    return meta;
}

// The references give the sign: S turns 22.5 into -22.5 and W turns 113.9 into -113.9. The two
// axes differ in strictness, for a latitude needs a text reference while a longitude without one
// counts as east. Numbers given as text, a flag, NaN, infinity, latitudes beyond 90 and longitudes
// beyond 180 give no place.
TEST(ZYRAlbumPreviewInfoModel, GpsPlaces) {
    struct Case {
        const char* what;
        fnd::Dictionary meta;
        std::optional<geo::Coordinate> place;
    } cases[] = {
        {"south, east", gpsMeta("S", 22.5, "E", 113.9), geo::Coordinate{-22.5, 113.9}},
        {"north, west", gpsMeta("N", 22.5, "W", 113.9), geo::Coordinate{22.5, -113.9}},
        {"whole numbers", gpsMeta("N", 22, "E", 114), geo::Coordinate{22, 114}},
        {"no longitude reference is east", gpsMeta("N", 10.0, nullptr, 20.0), geo::Coordinate{10, 20}},
        {"a numeric longitude reference is none", gpsMeta("N", 10.0, 1, 20.0), geo::Coordinate{10, 20}},
        {"no latitude reference", gpsMeta(nullptr, 10.0, "E", 20.0), std::nullopt},
        {"a numeric latitude reference", gpsMeta(3, 10.0, "E", 20.0), std::nullopt},
        {"a text latitude", gpsMeta("N", "10.0", "E", 20.0), std::nullopt},
        {"a flag as longitude", gpsMeta("N", 10.0, "E", true), std::nullopt},
        {"no latitude", gpsMeta("N", nullptr, "E", 20.0), std::nullopt},
        {"latitude off the globe", gpsMeta("N", 95.0, "E", 20.0), std::nullopt},
        {"longitude off the globe", gpsMeta("N", 10.0, "W", 200.0), std::nullopt},
        {"longitude not finite", gpsMeta("N", 10.0, "E", kInf), std::nullopt},
        {"latitude not a number", gpsMeta("N", kNaN, "E", 20.0), std::nullopt},
        {"no GPS entry", fnd::Dictionary{}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = ZYRAlbumPreviewInfo::gpsCoordinate(c.meta);
        // Both sides must agree on whether there is a place before either is read. When there is
        // none, the case ends with the next line.
        ASSERT_EQ(p.has_value(), c.place.has_value());
        if (!p) continue;
        EXPECT_DOUBLE_EQ(p->latitude, c.place->latitude);
        EXPECT_DOUBLE_EQ(p->longitude, c.place->longitude);
    }
    // The entry itself may be of the wrong kind, a text in place of a dictionary, and that too
    // means no place.
    fnd::Dictionary notADictionary;
    notADictionary["{GPS}"] = fnd::Value("N 22.5");
    EXPECT_FALSE(ZYRAlbumPreviewInfo::gpsCoordinate(notADictionary));
}

}  // namespace preview_model_tests
