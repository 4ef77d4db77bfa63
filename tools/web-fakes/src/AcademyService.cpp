/*
 * Plays the academy's web service: a JSON list of videos and manuals, and the PDFs, thumbnails and
 * pages that the list points to. The constructor fills items_ and registers the routes. Request
 * handlers read that list while text commands change it, both under mutex_, so a command shows in
 * the next answer. Manuals are written when first asked for and kept by GUID; thumbnails are drawn
 * anew for each request. Further switches make downloads stall, ignore Range or deliver a damaged
 * or locked manual.
 */
#include "tools/web-fakes/src/AcademyService.h"

#include <algorithm>
#include <charconv>

#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "pdf/testing/PdfWriter.h"
#include "tools/web-fakes/src/SiteKit.h"
#include "ui/Image.h"
#include "web/Html.h"

namespace webfakes {

using net::testing::TestRequest;
using net::testing::TestResponse;

// Named: the unity build joins this file with the other services'.
namespace academy_fake {

// In milliseconds since 1970, the same unit as CREATETIME in the commands.
constexpr std::int64_t kNewTime = 1450000000000;  // unread when first seen
constexpr std::int64_t kOldTime = 1400000000000;  // read

// Accepts a text only if all of it is one decimal number: "-5" gives -5, while "12x", "+5", " 5",
// an empty text and a number too large for 64 bits give none.
std::optional<std::int64_t> parseSigned(const std::string& text) {
    std::int64_t out = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return out;
}

// The GUID of "prefix/<GUID>.<extension>", or none.
std::optional<std::int64_t> guidOfPath(const std::string& path, const std::string& prefix, const std::string& extension) {
    // At least one character must remain between prefix and extension. This also keeps the
    // subtractions below from wrapping around on a short path. "/manuals/201.pdf" has 16
    // characters; less 9 for the prefix and 4 for the extension, the 3 of "201" are left.
    if (path.rfind(prefix, 0) != 0 || path.size() <= prefix.size() + extension.size()) return std::nullopt;
    if (path.compare(path.size() - extension.size(), extension.size(), extension) != 0) return std::nullopt;
    return parseSigned(path.substr(prefix.size(), path.size() - prefix.size() - extension.size()));
}

// A thumbnail: a band of colour chosen by the GUID over grey, drawn pixel by
// pixel (no drawing context in the process).
std::string drawThumbnail(std::int64_t guid) {
    constexpr int kWidth = 320, kHeight = 180;
    // Made unsigned because a negative GUID would otherwise give negative remainders and colours
    // outside the intended range.
    const auto g = static_cast<std::uint64_t>(guid);
    // Each channel falls within 60 to 239. GUID 201 gives 60 + 33 = 93, 60 + 57 = 117 and 60 + 111
    // = 171. The same GUID gives the same picture every time.
    const std::uint8_t r = static_cast<std::uint8_t>(60 + (g * 53) % 180), gr = static_cast<std::uint8_t>(60 + (g * 97) % 180),
                       b = static_cast<std::uint8_t>(60 + (g * 31) % 180);
    std::vector<std::uint8_t> rgba(kWidth * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>(y * kWidth + x) * 4];
            // Both comparisons are strict, so the band covers rows 61 to 119 of the 180.
            const bool band = y > kHeight / 3 && y < 2 * kHeight / 3;
            p[0] = band ? r : 200;
            p[1] = band ? gr : 200;
            p[2] = band ? b : 200;
            p[3] = 255;
        }
    }
    const auto png = ui::Image::fromRGBA(rgba.data(), kWidth, kHeight)->pngData();
    return {png.begin(), png.end()};
}

// Digits are refused, which lets addItem() tell a language from a creation time. A lone "-"
// passes, and addItem() turns it into no language.
bool isLanguage(const std::string& word) {
    return !word.empty() && word.size() <= 8 &&
           std::all_of(word.begin(), word.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; });
}

// Only http(s) addresses are set by a command (the fake sends what it is told, within reason).
bool isAddress(const std::string& word) { return word.rfind("http://", 0) == 0 || word.rfind("https://", 0) == 0; }

}  // namespace academy_fake

AcademyService::AcademyService(RequestLog& log) : HttpService("academy", log) {
    // Read once at the start, so that serving a locked manual later needs no access to the file.
    if (auto bytes = fnd::files::readAll(pdf::testing::lockedFixturePath())) lockedPdf_ = bytes->toString();
    const std::vector<std::pair<std::string, std::string>> languages{{"en", "Getting started"}, {"zh", "入门"},
                                                                     {"ja", "はじめに"}, {"de", "Erste Schritte"},
                                                                     {"", "For every pilot"}};
    // Counts from 1, so the videos get GUIDs 101 to 105 and the manuals 201 to 205. New and old
    // alternate and are opposite for the two kinds: video 101 is new and manual 201 old, video 102
    // is old and manual 202 new. Each kind therefore starts with both.
    std::int64_t n = 0;
    for (const auto& [language, title] : languages) {
        ++n;
        items_.push_back({false, 100 + n, title + " (video)", language, n % 2 ? academy_fake::kNewTime : academy_fake::kOldTime, {}, {}, Body::Pdf});
        items_.push_back({true, 200 + n, title + " (manual)", language, n % 2 ? academy_fake::kOldTime : academy_fake::kNewTime, {}, {}, Body::Pdf});
    }
    route("GET", "orivane/config", [this](const TestRequest& r) { return contentList(r); });
    // The paths ending in a slash are registered with true because a file name follows them.
    // Routes are written without the leading slash, whereas request.path has it, as the prefixes
    // given to guidOfPath() show.
    route("GET", "manuals/", [this](const TestRequest& r) { return manual(r); }, true);
    route("GET", "thumbnails/", [this](const TestRequest& r) { return thumbnail(r); }, true);
    route("GET", "videos/", [this](const TestRequest& r) { return videoPage(r); }, true);
    setDefaultFailPath("orivane/config");
}

// The handlers capture this and use the members of this class, so serving has to stop here, before
// those members are destroyed; the base class's destructor would run too late.
AcademyService::~AcademyService() { stop(); }

std::map<std::string, std::string> AcademyService::settings() const { return {{kAcademyConfigURLKey, baseURL()}}; }

// A video and a manual may share a GUID. Without a value for document, the first match in the list
// is taken, whichever kind it is. The caller holds mutex_, and the pointer is good only until
// items_ grows or shrinks.
AcademyService::Item* AcademyService::itemOf(std::int64_t guid, std::optional<bool> document) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) {
        return i.guid == guid && (!document || i.document == *document);
    });
    return it == items_.end() ? nullptr : &*it;
}

TestResponse AcademyService::contentList(const TestRequest&) {
    std::lock_guard lock(mutex_);
    fnd::Array videos, documents;
    for (const Item& item : items_) {
        // Odd GUIDs send their numbers as strings, even ones as numbers.
        const bool asText = item.guid % 2 != 0;
        const std::string kind = item.document ? "manuals/" : "videos/";
        fnd::Dictionary entry;
        // An item for every language is sent without the key, not with an empty text.
        if (!item.language.empty()) entry.set("language", item.language);
        // Both forms are sent so that a reader of the list has to cope with either: 201 goes out
        // as "201" in quotes and 202 as a plain number. Negative odd GUIDs count as odd too, since
        // -3 % 2 is -1 and not 0.
        entry.set("GUID", asText ? fnd::Value(std::to_string(item.guid)) : fnd::Value(item.guid));
        entry.set("createtime", asText ? fnd::Value(std::to_string(item.createTime)) : fnd::Value(item.createTime));
        entry.set("name", item.name);
        // An address set by the "thumbnail" command replaces the service's own, and "url" does the
        // same below. The joined addresses rely on baseURL() ending in a slash.
        entry.set("thumbnails", item.thumbnail.value_or(baseURL() + "thumbnails/" + std::to_string(item.guid) + ".png"));
        entry.set("url", item.url.value_or(baseURL() + kind + std::to_string(item.guid) + (item.document ? ".pdf" : ".html")));
        (item.document ? documents : videos).emplace_back(std::move(entry));
    }
    // Both lists are present even when empty, nested as zyr, then academy, then video and
    // document.
    const fnd::Dictionary content{{"video", std::move(videos)}, {"document", std::move(documents)}};
    const fnd::Dictionary body{{"zyr", fnd::Dictionary{{"academy", content}}}};
    return TestResponse::json(fnd::json::serialize(body));
}

// The caller holds mutex_, because this may write to pdfs_. Broken and locked manuals return
// before the cache is touched.
std::string AcademyService::manualBytes(const Item& item) {
    // Starts like a PDF but has nothing of one after the header, so looking at the first bytes
    // alone does not reveal the damage.
    if (item.body == Body::Broken) return "%PDF-1.4\nthis manual is broken on purpose\n";
    if (item.body == Body::Locked) return lockedPdf_;
    auto& cached = pdfs_[item.guid];
    // The name is printed in the PDF, so a manual that was renamed is written again. A GUID seen
    // for the first time has just been given an empty entry by the lookup above, which also leads
    // here.
    if (cached.first != item.name || cached.second.empty()) {
        // One to three pages; every third manual on a landscape crop box.
        const int pages = static_cast<int>(static_cast<std::uint64_t>(item.guid) % 3) + 1;
        // Manual 201 has 201 % 3 + 1 = 1 page, 202 has two and 203 has three. The unsigned
        // conversion keeps the count between 1 and 3 for negative GUIDs.
        auto list = pdf::testing::a4Pages(item.name, pages);
        // The same remainder decides both things, so the landscape manuals are exactly those with
        // three pages, such as 203.
        if (static_cast<std::uint64_t>(item.guid) % 3 == 2)
            for (auto& page : list) page.cropBox = ui::Rect{{0, 0}, {842, 595}};
        cached = {item.name, pdf::testing::pdfBytes(list)};
    }
    return cached.second;
}

TestResponse AcademyService::manual(const TestRequest& request) {
    const auto guid = academy_fake::guidOfPath(request.path, "/manuals/", ".pdf");
    std::lock_guard lock(mutex_);
    // Asks for a manual only, so the GUID of a video gets a 404 here even though the item exists.
    Item* item = guid ? itemOf(*guid, true) : nullptr;
    if (!item) return TestResponse::text("web-fakes academy: no such manual\n", 404);
    const std::string bytes = manualBytes(*item);
    TestResponse out = wholeFile_ ? TestResponse{200, "application/pdf", bytes, {}, false, std::nullopt, std::nullopt}
                                  : TestResponse::ranged(request, bytes);
    out.contentType = "application/pdf";
    // Only answers that carry the manual's content can stall; any other status goes out in full.
    if (out.status == 200 || out.status == 206) out.stallAfter = stallAfter_;
    // The number of bytes noted is the size of the whole manual, even when only a range of it was
    // sent.
    note("manual", fnd::Dictionary{{"guid", *guid}, {"bytes", static_cast<std::uint64_t>(bytes.size())},
                                   {"range", request.header("Range")}, {"status", out.status}});
    return out;
}

TestResponse AcademyService::thumbnail(const TestRequest& request) {
    const auto guid = academy_fake::guidOfPath(request.path, "/thumbnails/", ".png");
    {
        // The lock covers only the look into items_. Drawing needs nothing but the GUID, so other
        // requests and commands need not wait for it.
        std::lock_guard lock(mutex_);
        if (!guid || !itemOf(*guid)) return TestResponse::text("web-fakes academy: no such thumbnail\n", 404);
    }
    return TestResponse{200, "image/png", academy_fake::drawThumbnail(*guid), {}, false, std::nullopt, std::nullopt};
}

TestResponse AcademyService::videoPage(const TestRequest& request) {
    const auto guid = academy_fake::guidOfPath(request.path, "/videos/", ".html");
    std::lock_guard lock(mutex_);
    const Item* item = guid ? itemOf(*guid, false) : nullptr;
    if (!item) return TestResponse::text("web-fakes academy: no such video\n", 404);
    // Names come from commands and may hold characters such as < or &, so they are escaped in the
    // title and in the heading.
    TestResponse out = TestResponse::text("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + web::htmlEscaped(item->name) +
                                          "</title></head>\n<body><h1>" + web::htmlEscaped(item->name) +
                                          "</h1>\n<p>A tutorial video of the academy.</p></body></html>\n");
    out.contentType = "text/html; charset=utf-8";
    return out;
}

// Called by serviceCommand(), which holds mutex_ and has made sure of three to five words, so
// words[1] and words[2] exist. Everything is checked before items_ is touched: a refused command
// changes nothing.
std::vector<std::string> AcademyService::addItem(const Words& words) {
    // video|document GUID NAME [LANG] [CREATETIME]
    const bool document = words[0] == "document";
    const auto guid = academy_fake::parseSigned(words[1]);
    // The range takes in signed and unsigned 32-bit numbers alike, from -2147483648 to 4294967295.
    if (!guid || *guid < INT32_MIN || *guid > UINT32_MAX) return badCommand(words, "GUID a 32-bit number");
    std::string language;
    std::optional<std::int64_t> createTime;
    // A number is a creation time only as the last word, and a language can only be the fourth.
    // "video 7 Intro 1400000000000" sets a time and no language, "video 7 Intro de" the reverse,
    // and "video 7 Intro 5 de" is refused because 5 is neither.
    for (std::size_t i = 3; i < words.size(); ++i) {
        if (auto t = academy_fake::parseSigned(words[i]); t && !createTime && i == words.size() - 1) createTime = t;
        else if (i == 3 && academy_fake::isLanguage(words[i])) language = words[i];
        else return badCommand(words, "[LANG] letters (\"-\" for none), [CREATETIME] milliseconds since 1970");
    }
    if (language == "-") language.clear();
    Item* item = itemOf(*guid, document);
    if (!item) {
        // The limit concerns new items only; with a full list, an existing item can still be
        // changed.
        if (items_.size() >= kMostAcademyItems) return badCommand(words, "at most 500 items");
        items_.push_back({document, *guid, "", "", academy_fake::kNewTime, {}, {}, Body::Pdf});
        // Taken after push_back, which may move the items to new memory.
        item = &items_.back();
    }
    // An existing item keeps its own addresses and its body, so a manual marked broken stays
    // broken under its new name. Language and creation time are set again even when the command
    // leaves them out.
    item->name = words[2];
    std::replace(item->name.begin(), item->name.end(), '_', ' ');
    item->language = language;
    item->createTime = createTime.value_or(academy_fake::kNewTime);
    return {outputLine("ok academy " + words[0] + " " + std::to_string(*guid))};
}

std::vector<std::string> AcademyService::serviceCommand(const Words& words) {
    if (words.empty()) return badCommand(words, "a command after \"academy\"");
    const std::string& verb = words[0];
    // Held for the whole command, including addItem(), so no request sees a half-finished change.
    std::lock_guard lock(mutex_);
    if ((verb == "video" || verb == "document") && words.size() >= 3 && words.size() <= 5) return addItem(words);
    if ((verb == "remove" || verb == "broken" || verb == "locked") && words.size() == 2) {
        const auto guid = academy_fake::parseSigned(words[1]);
        // "remove" accepts either kind, while "broken" and "locked" need a manual, as a video has
        // no PDF.
        Item* item = guid ? itemOf(*guid, verb == "remove" ? std::nullopt : std::optional<bool>(true)) : nullptr;
        if (!item) return badCommand(words, verb == "remove" ? "no item of that GUID" : "no manual of that GUID");
        if (verb == "remove") {
            // Takes out the video and the manual together. The item pointer must not be used after
            // this, which is why the answer is built from the words.
            std::erase_if(items_, [&](const Item& i) { return i.guid == *guid; });
            pdfs_.erase(*guid);
        } else {
            item->body = verb == "broken" ? Body::Broken : Body::Locked;
        }
        return {outputLine("ok academy " + verb + " " + words[1])};
    }
    if ((verb == "url" || verb == "thumbnail") && words.size() == 3) {
        const auto guid = academy_fake::parseSigned(words[1]);
        Item* item = guid ? itemOf(*guid) : nullptr;
        if (!item) return badCommand(words, "no item of that GUID");
        if (!academy_fake::isAddress(words[2]) || words[2].size() > 2048) return badCommand(words, "URL an http or https address");
        // Looks through the whole list because a video and a manual may share the GUID, and both
        // get the new address.
        for (Item& i : items_)
            if (i.guid == *guid) (verb == "url" ? i.url : i.thumbnail) = words[2];
        return {outputLine("ok academy " + verb + " " + words[1])};
    }
    if (verb == "stall-after" && words.size() == 2) {
        // "off" clears the limit, which differs from 0: that is a limit too, of no bytes at all.
        if (words[1] == "off") stallAfter_.reset();
        else if (auto bytes = parseCount(words[1])) stallAfter_ = static_cast<std::size_t>(*bytes);
        else return badCommand(words, "stall-after BYTES|off");
        return {outputLine("ok academy stall-after " + words[1])};
    }
    if (verb == "whole-file" && words.size() == 2 && (words[1] == "on" || words[1] == "off")) {
        wholeFile_ = words[1] == "on";
        return {outputLine("ok academy whole-file " + words[1])};
    }
    return badCommand(words, "not an academy command");
}

std::vector<std::string> AcademyService::serviceUsage() const {
    return {"video|document GUID NAME [LANG] [CREATETIME] (adds or replaces an item; \"_\" in NAME is a blank; no LANG: every language)",
            "remove GUID (the video and the manual of that GUID)",
            "url GUID URL, thumbnail GUID URL (the addresses the list sends for it)",
            "stall-after BYTES|off (a manual's download stalls after that many bytes)",
            "whole-file on|off (Range ignored: 200 with the whole manual)",
            "broken GUID (that manual is not a PDF), locked GUID (a password-protected PDF)"};
}

// Shows what was set, unlike contentList(): addresses appear only if a command gave them, the
// language is present even when empty, and numbers are not turned into texts.
fnd::Dictionary AcademyService::serviceState() const {
    std::lock_guard lock(mutex_);
    fnd::Array videos, documents;
    for (const Item& item : items_) {
        fnd::Dictionary d{{"guid", item.guid}, {"name", item.name}, {"language", item.language},
                          {"createtime", item.createTime}};
        if (item.url) d.set("url", *item.url);
        if (item.thumbnail) d.set("thumbnails", *item.thumbnail);
        if (item.document)
            d.set("body", item.body == Body::Pdf ? "pdf" : item.body == Body::Broken ? "broken" : "locked");
        (item.document ? documents : videos).emplace_back(std::move(d));
    }
    fnd::Dictionary out{{"videos", std::move(videos)}, {"documents", std::move(documents)}, {"whole_file", wholeFile_}};
    // Either a number or the text "off", so a reader has to expect both types under this key.
    out.set("stall_after", stallAfter_ ? fnd::Value(static_cast<std::uint64_t>(*stallAfter_)) : fnd::Value("off"));
    return out;
}

}  // namespace webfakes
