/*
 * Answers the store's pages, pictures, style sheet and redirect from small tables of three
 * products. productOf turns a request path into a product number, which picks the name, price and
 * colour; page and html wrap the text into a response. The start page, the product pages and the
 * redirect go through waitSlow first, while pictures and the style sheet are answered at once.
 * mutex_ guards the delay set by the `slow` command and the pictures already drawn.
 */
#include "tools/web-fakes/src/StoreService.h"

#include <charconv>
#include <cmath>

#include "ui/Image.h"

namespace webfakes {

using net::testing::TestRequest;
using net::testing::TestResponse;

// Named: the unity build joins this file with the other services'.
namespace store_fake {

constexpr double kMostSlowSeconds = 120;
// Indexed by the product number less one, in step with kProductPrices and the colours in
// drawPicture; a new product needs an entry in each and a higher kStoreProducts.
constexpr const char* kProductNames[kStoreProducts] = {"ZYR Vorel Drone", "Spare Battery", "Propeller Set"};
constexpr const char* kProductPrices[kStoreProducts] = {"899.00", "129.00", "19.00"};

TestResponse html(std::string body, int status = 200) {
    TestResponse out;
    out.status = status;
    out.contentType = "text/html; charset=utf-8";
    out.body = std::move(body);
    return out;
}

std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
           "</title><link rel=\"stylesheet\" href=\"/store.css\"></head>\n<body>" + body + "</body></html>\n";
}

// A product number 1–3 of "products/N", or 0.
int productOf(const std::string& path, const std::string& prefix, const std::string& suffix) {
    // Asks for at least one character between prefix and suffix, which also keeps the length
    // computed below from wrapping under zero. For "/pictures/product-2.png" that is 23 characters
    // against 18 + 4, leaving "2".
    if (path.rfind(prefix, 0) != 0 || path.size() <= prefix.size() + suffix.size()) return 0;
    if (path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) return 0;
    const std::string digits = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // A number followed by other text ("2x") and one out of range ("4") both give 0, so a non-zero
    // result can index the tables as n - 1.
    if (ec != std::errc() || end != digits.data() + digits.size() || n < 1 || n > kStoreProducts) return 0;
    return n;
}

// A 240 × 160 picture: a band of the product's colour over light grey.
std::string drawPicture(int n) {
    constexpr int kWidth = 240, kHeight = 160;
    const std::uint8_t colours[kStoreProducts][3] = {{40, 110, 200}, {220, 140, 30}, {60, 170, 90}};
    std::vector<std::uint8_t> rgba(kWidth * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Four bytes a pixel, row by row: x = 10, y = 50 is pixel 50 * 240 + 10 = 12010, at
            // byte 48040.
            std::uint8_t* p = &rgba[static_cast<std::size_t>(y * kWidth + x) * 4];
            // Both bounds are exclusive: rows 41 to 119 take the colour, the others the grey 230.
            const bool band = y > kHeight / 4 && y < 3 * kHeight / 4;
            for (int c = 0; c < 3; ++c) p[c] = band ? colours[n - 1][c] : 230;
            p[3] = 255;
        }
    }
    const auto png = ui::Image::fromRGBA(rgba.data(), kWidth, kHeight)->pngData();
    return {png.begin(), png.end()};
}

}  // namespace store_fake

StoreService::StoreService(const net::testing::TlsIdentity& tls, RequestLog& log) : HttpService("store", tls, log) {
    setDefaultFailPath("");
    route("GET", "", [this](const TestRequest&) {
        if (!waitSlow()) return TestResponse::text("web-fakes: stopping\n", 503);
        std::string body = "<h1>ZYR Store</h1>\n<p>Drones, batteries and parts for your flights.</p>\n<ul>\n";
        for (int n = 1; n <= kStoreProducts; ++n)
            body += "<li><a href=\"products/" + std::to_string(n) + "\">" + store_fake::kProductNames[n - 1] +
                    "</a></li>\n";
        body += "</ul>\n<p><img src=\"pictures/product-1.png\" width=\"240\" height=\"160\"></p>\n"
                "<p><a href=\"deals/today\">Deal of the day</a></p>\n";
        return store_fake::html(store_fake::page("ZYR Store", body));
    });
    // Route paths are given without the leading slash, but request.path has it, so product() and
    // picture() look for "/products/" and "/pictures/product-".
    route("GET", "products/", [this](const TestRequest& r) { return product(r); }, true);
    route("GET", "pictures/", [this](const TestRequest& r) { return picture(r); }, true);
    // Today's deal is the second product, by a redirect.
    route("GET", "deals/today", [this](const TestRequest&) {
        if (!waitSlow()) return TestResponse::text("web-fakes: stopping\n", 503);
        TestResponse out = store_fake::html("<p>Moved to the deal.</p>", 302);
        // A path without a host: the client resolves it against the address it asked, so the port
        // of this run needs no mention here.
        out.headers = {{"Location", "/products/2"}};
        return out;
    });
    route("GET", "store.css", [](const TestRequest&) {
        TestResponse out = TestResponse::text("body { font-family: sans-serif; }\n");
        out.contentType = "text/css";
        return out;
    });
}

// The handlers use this object's members, which are destroyed before the base class destructor
// runs; so the server has to be stopped here, while they still exist.
StoreService::~StoreService() { stop(); }

std::map<std::string, std::string> StoreService::settings() const {
    // Its base address: the application takes the host and port of it.
    return {{kStoreHostKey, baseURL()}};
}

bool StoreService::waitSlow() {
    double seconds = 0;
    {
        // Only the number is read under the lock. Holding mutex_ through the wait would block
        // picture(), serviceState() and the `slow` command for up to two minutes.
        std::lock_guard lock(mutex_);
        seconds = slowSeconds_;
    }
    // With no delay set, holdRequest is not called at all. With one, a result other than Done
    // makes the callers answer 503.
    return seconds <= 0 || holdRequest(seconds) == Held::Done;
}

TestResponse StoreService::product(const TestRequest& request) {
    // Checked before the wait, so an unknown product gets its 404 without the delay, and before n
    // - 1 is used as an index.
    const int n = store_fake::productOf(request.path, "/products/", "");
    if (!n) return store_fake::html(store_fake::page("Not found", "<h1>No such product</h1>"), 404);
    if (!waitSlow()) return TestResponse::text("web-fakes: stopping\n", 503);
    const std::string name = store_fake::kProductNames[n - 1];
    const std::string body = "<h1>" + name + "</h1>\n<p><img src=\"/pictures/product-" + std::to_string(n) +
                             ".png\" width=\"240\" height=\"160\"></p>\n<p>Price: EUR " +
                             store_fake::kProductPrices[n - 1] +
                             "</p>\n<form method=\"post\" action=\"/cart\"><button>Add to cart</button></form>\n"
                             "<p><a href=\"/\">Back to the store</a></p>\n";
    return store_fake::html(store_fake::page(name, body));
}

TestResponse StoreService::picture(const TestRequest& request) {
    const int n = store_fake::productOf(request.path, "/pictures/product-", ".png");
    if (!n) return TestResponse::text("web-fakes store: no such picture\n", 404);
    TestResponse out;
    out.contentType = "image/png";
    // Held while drawing too, so two first requests for one picture do not both draw it.
    std::lock_guard lock(mutex_);
    // Adds an empty entry on first use, and empty means not drawn yet. The check on n above limits
    // the map to one entry for each product.
    auto& png = pictures_[n];
    if (png.empty()) png = store_fake::drawPicture(n);
    out.body = png;
    return out;
}

std::vector<std::string> StoreService::serviceCommand(const Words& words) {
    if (words.size() == 2 && words[0] == "slow") {
        double seconds = -1;
        const std::string& s = words[1];
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), seconds);
        // from_chars also reads "inf" and "nan" as doubles. A NaN would pass both range
        // comparisons, since each is false for it, so isfinite has to be asked as well.
        if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(seconds) || seconds < 0 ||
            seconds > store_fake::kMostSlowSeconds)
            return badCommand(words, "slow S (0-120 seconds)");
        // Taken after the checks: a refused command leaves the earlier delay in place. A request
        // already waiting keeps the delay it read.
        std::lock_guard lock(mutex_);
        slowSeconds_ = seconds;
        return {outputLine("ok store slow " + s)};
    }
    return badCommand(words, "not a store command");
}

std::vector<std::string> StoreService::serviceUsage() const {
    return {"slow S (every page answered after S seconds, 0-120; counted among the held requests)"};
}

fnd::Dictionary StoreService::serviceState() const {
    std::lock_guard lock(mutex_);
    return fnd::Dictionary{{"slow", slowSeconds_}, {"products", kStoreProducts}};
}

}  // namespace webfakes
