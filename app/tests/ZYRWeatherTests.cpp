// The weather widget: its texts model, the query, and the widget against a
// weather service of the test's own on loopback with a manual location provider.
#include <gtest/gtest.h>

#include <cmath>

#include "app/home/ZYRWeatherAPI.h"
#include "app/home/ZYRWeatherModel.h"
#include "app/home/ZYRWeatherView.h"
#include "fnd/Console.h"
#include "fnd/NotificationCenter.h"
#include "fnd/PropertyList.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "geo/ManualLocationProvider.h"
#include "net/Http.h"
#include "net/testing/HttpTestServer.h"
#include "app/ZYRAppViewClasses.h"
#include "ui/Layer.h"
#include "ui/LayoutResource.h"
#include "ui/testing/ScreenTest.h"

namespace {

using fnd::testing::pumpMainUntil;
using net::testing::TestRequest;
using net::testing::TestResponse;

// Serves as the configured key, the APPID the service expects to see, and the text searched for in
// the console, so it must be a string that cannot turn up there by chance.
constexpr const char* kWeatherTestKey = "0123456789abcdef0123456789abcdef";

TEST(ZYRWeatherModel, WindDirectionSectors) {
    // The sectors are uneven: North, East, South and West span 22.5 degrees, the diagonals 67.5. A
    // shared edge belongs to the sector that ends there, so 11.25 is still North and 78.75 still
    // Northeast, except that 348.75 already counts as North. A number outside 0 to 360, or NaN,
    // gives "None"; a missing value gives "N/A".
    const std::pair<double, const char*> cases[] = {
        {0, "North"},        {11.25, "North"},      {11.3, "Northeast"}, {78.75, "Northeast"}, {78.8, "East"},
        {101.25, "East"},    {101.3, "Southeast"},  {168.75, "Southeast"}, {168.8, "South"},   {191.25, "South"},
        {191.3, "Southwest"}, {258.75, "Southwest"}, {258.8, "West"},     {281.25, "West"},     {281.3, "Northwest"},
        {348.7, "Northwest"}, {348.75, "North"},    {360, "North"},      {360.01, "None"},     {400, "None"},
        {-0.01, "None"},     {NAN, "None"},
    };
    for (const auto& [degree, text] : cases) EXPECT_EQ(ZYRWeatherModel::windDirectionText(degree), text) << degree;
    EXPECT_EQ(ZYRWeatherModel::windDirectionText(std::nullopt), "N/A");
    EXPECT_EQ(ZYRWeatherView::getWindDirectionStringWithDegree(11.3f), "Northeast");
}

TEST(ZYRWeatherModel, TemperatureAndWindSpeedTexts) {
    // Degrees are cut toward zero, not rounded: 12.9 gives 12, -12.9 gives -12, and -0.7 gives 0
    // without a minus sign. Cutting alone would turn 285.15 - 273.15 into 11, so the text must
    // tolerate a tiny floating-point shortfall. NaN and a value as large as 1e12 read as missing.
    const std::pair<std::optional<double>, const char*> temperatures[] = {
        {-0.7, "0\u02DA" "C"},  {12.9, "12\u02DA" "C"}, {-12.9, "-12\u02DA" "C"}, {0, "0\u02DA" "C"},
        {285.15 - 273.15, "12\u02DA" "C"},  // a hair below 12 in floating point
        {std::nullopt, "N/A"},   {NAN, "N/A"},           {1e12, "N/A"},
    };
    // The -1 only labels a failure message for the missing value; it is never passed to the model.
    for (const auto& [t, text] : temperatures) EXPECT_EQ(ZYRWeatherModel::temperatureText(t), text) << t.value_or(-1);
    // The speed is divided by 3.6 and shown with two decimals, so 36.0 becomes 10.00. Zero is a
    // real reading and must not be taken for a missing one.
    EXPECT_EQ(ZYRWeatherModel::windSpeedText(36.0), "10.00m/s");
    EXPECT_EQ(ZYRWeatherModel::windSpeedText(0), "0.00m/s");
    EXPECT_EQ(ZYRWeatherModel::windSpeedText(std::nullopt), "N/A");
    EXPECT_EQ(ZYRWeatherModel::weatherIconName(800), "800.png");
    EXPECT_EQ(ZYRWeatherModel::weatherIconName(std::nullopt), std::nullopt);
}

TEST(ZYRWeatherModel, RepliesOfEveryShape) {
    // Holds one reply and the report expected from it; std::nullopt means the field must come out
    // missing, not zero.
    struct Case {
        const char* what;
        const char* json;
        std::optional<double> temperature, speed, direction;
        std::optional<std::int64_t> code;
    };
    // The temperature is shifted by 273.15, so 285.65 gives 12.5 and 273.15 gives a present 0.
    // Nothing is coerced: the string "90" is no direction, true is no speed, and the code 800.5 is
    // dropped, not cut to 800. One missing part leaves the others intact, as the reply without
    // wind shows.
    const Case cases[] = {
        {"complete", R"({"main":{"temp":285.65},"wind":{"speed":36.0,"deg":90},"weather":[{"id":800}]})", 12.5, 36, 90,
         800},
        {"no wind", R"({"main":{"temp":273.15},"weather":[{"id":500}]})", 0, std::nullopt, std::nullopt, 500},
        {"fields of other types",
         R"({"main":{"temp":"hot"},"wind":{"speed":true,"deg":"90"},"weather":{"id":800}})", std::nullopt,
         std::nullopt, std::nullopt, std::nullopt},
        {"containers of other types", R"({"main":[1],"wind":7,"weather":[7]})", std::nullopt, std::nullopt,
         std::nullopt, std::nullopt},
        {"fractional code", R"({"weather":[{"id":800.5}]})", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"empty weather list", R"({"weather":[]})", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"a list at the top", R"([1,2,3])", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto json = fnd::json::parse(c.json);
        // Each text here is valid JSON, so parsing has to succeed and the odd shapes are left for
        // reportFromReply to absorb. Text that does not parse is covered through the widget
        // further down.
        ASSERT_TRUE(json) << c.what;
        auto r = ZYRWeatherModel::reportFromReply(*json);
        // Presence is compared first, so the values are only dereferenced when both exist. The
        // tolerance is for the subtraction of 273.15.
        EXPECT_EQ(r.temperature.has_value(), c.temperature.has_value()) << c.what;
        if (r.temperature && c.temperature) {
            EXPECT_NEAR(*r.temperature, *c.temperature, 1e-9) << c.what;
        }
        // Speed and direction are compared exactly because the report carries them unchanged; the
        // division by 3.6 happens only when the text is made.
        EXPECT_EQ(r.windSpeed, c.speed) << c.what;
        EXPECT_EQ(r.windDirection, c.direction) << c.what;
        EXPECT_EQ(r.conditionCode, c.code) << c.what;
    }
}

TEST(ZYRWeatherQuery, AddressAndItsLoggedForm) {
    // Coordinates are written with six decimals, so 113.9 becomes 113.900000. The stalling handler
    // of the widget tests matches on this form.
    WeatherQuery q{{22.5431, 113.9}};
    EXPECT_EQ(q.url("http://weather.example/", kWeatherTestKey),
              std::string("http://weather.example/data/2.5/weather?lat=22.543100&lon=113.900000&APPID=") + kWeatherTestKey);
    // A base address with or without its closing slash must give the same query, with exactly one
    // slash before the path.
    EXPECT_EQ(q.url("http://weather.example", "k"), q.url("http://weather.example/", "k"));
    EXPECT_EQ(ZYRWeatherRedact(q.url("http://weather.example/", kWeatherTestKey), kWeatherTestKey),
              "http://weather.example/data/2.5/weather?lat=22.543100&lon=113.900000&APPID=***");
    // Two rules are at work: whatever follows APPID= is masked up to the next & or space, even
    // when it is empty or not the key, and the key itself is masked wherever else it stands.
    EXPECT_EQ(ZYRWeatherRedact("a APPID=x&b=1 and APPID= and key " + std::string(kWeatherTestKey), kWeatherTestKey),
              "a APPID=***&b=1 and APPID=*** and key ***");
}

// Runs a real widget against the loopback server and a location provider driven by hand. A test
// sets the reply with answer(), delivers a fix, then reads the labels. The server's handler and
// the test both use reply_, so each takes mutex_ first.
class WeatherWidget : public ui::testing::ScreenTest {
protected:
    // Server, settings and provider must be in place before the widget is created and initialised,
    // because by the end of this method it is already listening for locations and its fan is
    // turning.
    void SetUp() override {
        ScreenTest::SetUp();
        server_ = std::make_unique<net::testing::HttpTestServer>();
        server_->get("/data/2.5/weather", [this](const TestRequest& r) {
            // Latitude 1 arrives as the text "1.000000". The stall comes before the lock, so a
            // query held here does not keep mutex_ from answer() or from the next query.
            if (r.param("lat") == "1.000000") server_->stall();  // a service that never answers this one
            std::lock_guard<std::mutex> lock(mutex_);
            return reply_;
        });
        auto& d = fnd::UserDefaults::standard();
        d.setString(kZYRWeatherServiceURLKey, server_->baseURL());
        d.setString(kZYRWeatherAPIKeyKey, kWeatherTestKey);
        provider_ = geo::makeManualProvider();
        geo::installLocationProvider(provider_);
        view_ = ZYRView::create<ZYRWeatherView>();
        // A fatal failure here makes the test framework skip the test body but still run TearDown,
        // which therefore has to cope with an empty view_.
        ASSERT_TRUE(view_) << ZYRView::lastLayoutError();
        view_->initializeSteps();
    }
    // The widget goes first, which cancels its queries while the server still stands. The server
    // is reset by hand because it is declared first: left to the destructor, it would outlive
    // mutex_ and reply_, which its handler uses.
    void TearDown() override {
        view_.reset();
        server_.reset();
        ScreenTest::TearDown();
    }
    // The reply stays in force for later queries until the next call, so set it before delivering
    // the fix it is meant for.
    void answer(TestResponse r) {
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ = std::move(r);
    }
    // A fix at the pilot's place; waits until the widget has its answer.
    void fixAndWait() {
        // Counted before the fix is delivered, so the wait below is for this fix's query and is
        // not met by earlier ones.
        const auto before = server_->requestCount();
        geo::Location l;
        l.coordinate = {22.5431, 113.9};
        provider_->deliver(l);
        fnd::testing::pumpMain();  // the fix reaches the widget, which sends its query
        // An ASSERT in a helper leaves only the helper; the calling test goes on and may then fail
        // on stale labels.
        ASSERT_TRUE(server_->waitForRequests(before + 1));
        ASSERT_TRUE(pumpMainUntil([&] { return net::activeTransferCount() == 0; }));
        // Transfers reaching zero does not mean the labels are set; one more turn of the main loop
        // runs what the completion left queued there.
        fnd::testing::pumpMain();
    }
    // The city is left out because it comes from geocoding the fix, not from the weather reply,
    // and is kept when a reply fails.
    std::vector<std::string> texts() const {
        return {view_->tempLabel()->text(), view_->windSpeedLabel()->text(), view_->windDirectionLabel()->text()};
    }
    bool fanSpins() const { return view_->windFanImageView()->layer()->animationForKey(kZYRWeatherFanAnimationKey) != nullptr; }

    std::unique_ptr<net::testing::HttpTestServer> server_;
    std::shared_ptr<geo::ManualLocationProvider> provider_;
    std::shared_ptr<ZYRWeatherView> view_;
    std::mutex mutex_;
    // Shown as 12 degrees (285.65 - 273.15 = 12.5, cut), 10.00m/s (36 / 3.6) and North, since
    // 11.25 is the last degree of that sector.
    TestResponse reply_ = TestResponse::json(
        R"({"main":{"temp":285.65},"wind":{"speed":36.0,"deg":11.25},"weather":[{"id":800}]})");
};

TEST_F(WeatherWidget, ShowsTheWeatherAndTheCityAtTheFix) {
    // Before the first fix the widget is visible with placeholders and the fan already turns.
    EXPECT_EQ(texts(), (std::vector<std::string>{"N/A", "N/A", "N/A"}));
    EXPECT_EQ(view_->cityLabel()->text(), "N/A");
    EXPECT_FALSE(view_->isHidden());
    EXPECT_TRUE(fanSpins());

    fixAndWait();
    EXPECT_EQ(texts(), (std::vector<std::string>{"12\u02DA" "C", "10.00m/s", "North"}));
    EXPECT_EQ(view_->cityLabel()->text(), "Shenzhen");
    EXPECT_NE(view_->weatherImageView()->image(), nullptr);
    auto request = server_->requests().back();
    EXPECT_EQ(request.param("lat"), "22.543100");
    EXPECT_EQ(request.param("lon"), "113.900000");
    EXPECT_EQ(request.param("APPID"), kWeatherTestKey);
    EXPECT_EQ(request.param("lang"), "");
}

TEST_F(WeatherWidget, FailuresAndOddRepliesShowNotAvailable) {
    struct Case {
        const char* what;
        TestResponse reply;
        std::vector<std::string> texts;
        bool icon;
    };
    const std::vector<std::string> none{"N/A", "N/A", "N/A"};
    // The last two give partial results: 260.0 - 273.15 = -13.15 shows as -13, and 300.0 gives
    // 26.85, shown as 26. Direction 400 is a number outside the circle, hence "None" and not
    // "N/A". Code 999 has no image, yet the texts still appear.
    const Case cases[] = {
        {"server error", TestResponse::json(R"({"cod":500})", 500), none, false},
        {"not JSON", TestResponse::text("<html>busy</html>"), none, false},
        {"damaged JSON", TestResponse::json(R"({"main":{"temp":)"), none, false},
        {"fields of other types",
         TestResponse::json(R"({"main":{"temp":"warm"},"wind":{"speed":"fast","deg":[1]},"weather":[{"id":"800"}]})"),
         none, false},
        {"without wind", TestResponse::json(R"({"main":{"temp":260.0},"weather":[{"id":600}]})"),
         {"-13\u02DA" "C", "N/A", "N/A"}, true},
        {"a code without an image", TestResponse::json(R"({"main":{"temp":300.0},"wind":{"speed":3.6,"deg":400},"weather":[{"id":999}]})"),
         {"26\u02DA" "C", "1.00m/s", "None"}, false},
    };
    for (const auto& c : cases) {
        // Each round first loads a good reply with an icon, so that an empty image afterwards
        // proves the second reply cleared it.
        answer(TestResponse::json(R"({"main":{"temp":280},"weather":[{"id":800}]})"));
        fixAndWait();
        ASSERT_NE(view_->weatherImageView()->image(), nullptr) << c.what;
        answer(c.reply);
        fixAndWait();
        EXPECT_EQ(texts(), c.texts) << c.what;
        EXPECT_EQ(view_->weatherImageView()->image() != nullptr, c.icon) << c.what;
        EXPECT_EQ(view_->cityLabel()->text(), "Shenzhen") << c.what;
    }
}

TEST_F(WeatherWidget, LooksRightOnTheHomeBackground) {
    auto backdrop = std::make_shared<ui::View>(ui::Rect{0, 0, 667, 375});
    backdrop->setBackgroundColor(ui::Color::rgb(40, 60, 84));
    // Only the origin moves; the size stays that of the widget's own layout, which the fit check
    // below depends on.
    view_->setFrame({20, 20, view_->frame().size.width, view_->frame().size.height});
    backdrop->addSubview(view_);
    showView(backdrop);
    fixAndWait();
    layout();
    writeScreenshot("weather-widget");
    // The texts fit their labels.
    for (const auto& label : {view_->tempLabel(), view_->cityLabel(), view_->windSpeedLabel(), view_->windDirectionLabel()}) {
        // The generous limit makes the label report its natural width; half a unit is allowed for
        // rounding.
        EXPECT_LE(label->sizeThatFits({1000, 1000}).width, label->bounds().size.width + 0.5) << label->text();
    }
}

TEST(ZYRWeatherViewPlacement, ALayoutPlacesItByClassName) {
    fnd::testing::TempDir home;
    // The loader finds the class by its name in the layout, so registration has to come before
    // loading.
    registerZYRAppViewClasses();
    auto r = ui::LayoutResource::loadFromString(
        R"({"format": 1, "objects": [{"class": "View", "frame": [0, 0, 400, 300],
            "subviews": [{"class": "ZYRWeatherView", "frame": [10, 20, 220, 60]}]}]})",
        "home");
    ASSERT_TRUE(r) << r.error->message;
    auto content = r.contentView();
    ASSERT_EQ(content->subviews().size(), 1u);
    auto weather = std::dynamic_pointer_cast<ZYRWeatherView>(content->subviews()[0]);
    ASSERT_TRUE(weather);
    // The outer layout gives just a class name and a frame; the widget must still have loaded its
    // own layout and connected its subviews.
    EXPECT_EQ(weather->loadedLayoutName(), "ZYRWeatherView");
    EXPECT_TRUE(weather->tempLabel() && weather->cityLabel() && weather->windSpeedLabel() &&
                weather->windDirectionLabel() && weather->weatherImageView() && weather->windFanImageView());
}

TEST_F(WeatherWidget, ANewFixCancelsTheQueryStillOut) {
    geo::Location slow;
    // Latitude 1 is the one the handler stalls on.
    slow.coordinate = {1, 1};
    provider_->deliver(slow);
    fnd::testing::pumpMain();
    // Waits only for the query to arrive; waiting for transfers to end would not work while the
    // service holds it.
    ASSERT_TRUE(server_->waitForRequests(1));
    EXPECT_EQ(net::activeTransferCount(), 1u);
    fixAndWait();  // the stalled query is cancelled, the new one answered
    EXPECT_EQ(net::activeTransferCount(), 0u);
    EXPECT_EQ(texts(), (std::vector<std::string>{"12\u02DA" "C", "10.00m/s", "North"}));
}

TEST_F(WeatherWidget, AFailedGeocodingKeepsTheLastCity) {
    fixAndWait();
    ASSERT_EQ(view_->cityLabel()->text(), "Shenzhen");
    geo::Location ocean;
    // A point in the open sea, where geocoding finds no city. The steps of fixAndWait are repeated
    // by hand because that helper always delivers the same place.
    ocean.coordinate = {0, -140};
    const auto before = server_->requestCount();
    provider_->deliver(ocean);
    fnd::testing::pumpMain();
    ASSERT_TRUE(server_->waitForRequests(before + 1));
    ASSERT_TRUE(pumpMainUntil([&] { return net::activeTransferCount() == 0; }));
    fnd::testing::pumpMain();
    EXPECT_EQ(view_->cityLabel()->text(), "Shenzhen");
}

TEST_F(WeatherWidget, FanAndLocationFollowTheHomeScreen) {
    auto* manager = view_->locationManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->isUpdatingLocation());
    view_->rotateFanImageView();  // again: replaces, does not add
    // The animation is stored under one key, so starting it twice must leave a single entry.
    EXPECT_EQ(view_->windFanImageView()->layer()->animationKeys().size(), 1u);

    // The home screen hides: no fan, no updates, no requests.
    view_->stopRotateFanImageView();
    view_->stopUpdatingLocation();
    EXPECT_FALSE(fanSpins());
    EXPECT_FALSE(manager->isUpdatingLocation());
    EXPECT_EQ(provider_->locationStops, 1);
    geo::Location l;
    l.coordinate = {22.5431, 113.9};
    provider_->deliver(l);
    fnd::testing::pumpMain();
    // No fix was delivered earlier in this test, so any request would come from the one just sent
    // while updates were stopped.
    EXPECT_EQ(server_->requestCount(), 0u);

    // It shows again.
    view_->rotateFanImageView();
    view_->beginUpdatingLocation();
    EXPECT_TRUE(fanSpins());
    fixAndWait();
    // Exactly one: the fix delivered while stopped was dropped, not kept and queried on resuming.
    EXPECT_EQ(server_->requestCount(), 1u);

    // Becoming active restarts both.
    view_->stopRotateFanImageView();
    view_->stopUpdatingLocation();
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidBecomeActiveNotification);
    fnd::testing::pumpMain();
    EXPECT_TRUE(fanSpins());
    EXPECT_TRUE(manager->isUpdatingLocation());
}

// Without a network the idle home screen draws nothing: the fan stops by itself after a bounded
// time while no weather comes, and at once when a load fails.
TEST_F(WeatherWidget, TheFanStopsAfterABoundedTimeOrAFailedLoad) {
    auto backdrop = std::make_shared<ui::View>(ui::Rect{0, 0, 667, 375});
    backdrop->addSubview(view_);
    showView(backdrop);
    EXPECT_GT(runHost(1.0).renders, 30u);  // it spins
    // Together with the first second this ends half a second before the limit, and the next run
    // ends half a second after it, so the stop is pinned down from both sides.
    runHost(kZYRWeatherFanSpinSeconds - 1.5);
    EXPECT_TRUE(fanSpins());
    runHost(1.0);
    EXPECT_FALSE(fanSpins());
    EXPECT_EQ(runHost(2.0).renders, 0u);

    view_->rotateFanImageView();  // shown again
    answer(TestResponse::json(R"({"cod":500})", 500));
    fixAndWait();
    EXPECT_FALSE(fanSpins());
    // A short run lets the changed labels be drawn, so that the count after it sees only an idle
    // screen.
    runHost(0.1);
    EXPECT_EQ(runHost(2.0).renders, 0u);
}

TEST_F(WeatherWidget, TheKeyNeverReachesTheConsole) {
    fnd::testing::ConsoleCapture console;
    fixAndWait();
    answer(TestResponse::text("nope", 401));
    fixAndWait();
    server_.reset();  // nobody answers now
    geo::Location l;
    l.coordinate = {22.5431, 113.9};
    provider_->deliver(l);
    ASSERT_TRUE(pumpMainUntil([&] { return view_->tempLabel()->text() == "N/A" && net::activeTransferCount() == 0; }));
    fnd::testing::pumpMain();
    for (int i = 0; i < 3; ++i) {  // the same failure again: not written again
        provider_->deliver(l);
        fnd::testing::pumpMain();
        ASSERT_TRUE(pumpMainUntil([&] { return net::activeTransferCount() == 0; }));
        fnd::testing::pumpMain();
    }
    // Flushed before reading, so that no pending line escapes the search for the key.
    fnd::consoleFlush();
    const std::string text = console.text();
    EXPECT_EQ(text.find(kWeatherTestKey), std::string::npos) << text;
    // The successful load writes no such line, and the three repeats of the last failure add none.
    EXPECT_EQ(console.linesWith("APPID=***"), 2) << text;  // the 401, then the service gone
}

TEST_F(WeatherWidget, ADestroyedWidgetHearsNothing) {
    geo::Location l;
    l.coordinate = {22.5431, 113.9};
    provider_->deliver(l);
    fnd::testing::pumpMain();  // the request is out
    view_.reset();              // cancels it; its completion must not reach the widget
    // There is no label left to check: the test passes if the cancelled query winds down and the
    // main loop runs once more without touching the destroyed widget.
    ASSERT_TRUE(pumpMainUntil([&] { return net::activeTransferCount() == 0; }));
    fnd::testing::pumpMain();
}

}  // namespace
