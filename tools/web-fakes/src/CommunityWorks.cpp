/*
 * Answers feed, search, comment, mark and picture requests by computing a work's fields from its
 * number, so a repeated request gets the same reply until a command or a mark changes the state.
 * feed and search collect ids under mutex_ and hand them to page, which cuts out one page and
 * calls item for its ids. page, item, comment and the counting helpers expect the caller to hold
 * mutex_, which is not recursive. Pictures take a separate path: picture copies the mode and
 * delay, waits, and lets drawnPicture check the name, look in its cache or draw. command changes
 * the state later requests read, and state reports it.
 */
#include "tools/web-fakes/src/CommunityWorks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "fnd/PropertyList.h"
#include "tools/web-fakes/src/HttpService.h"
#include "ui/Image.h"

namespace webfakes {

namespace {

using net::testing::TestRequest;
using net::testing::TestResponse;

// Goes into the body's status field, not the HTTP status: mark sends it with HTTP 200, so a client
// has to read the body to notice it.
constexpr int kWorksStatusTokenInvalid = 401;
constexpr int kWorksStatusNoWork = 404;

// Puts the status pair first and then copies the payload over it, so a payload key named status or
// status_msg would replace the value set here. The body's status and the HTTP status are separate
// arguments and may differ.
TestResponse worksReply(int status, const std::string& message, fnd::Dictionary payload = {}, int httpStatus = 200) {
    fnd::Dictionary body{{"status", status}, {"status_msg", message}};
    for (const auto& [key, value] : payload) body.set(key, value);
    return TestResponse::json(fnd::json::serialize(body), httpStatus);
}

TestResponse noSuchWork() { return worksReply(kWorksStatusNoWork, "no such work", {}, 404); }

// A whole decimal number in [low, high], or none.
std::optional<int> number(const std::string& text, int low, int high) {
    // from_chars takes no leading blanks or plus sign and reports overflow as an error. Comparing
    // end with the end of the text refuses leftovers: "12a" stops after 12 and gives none, as does
    // an empty text.
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

// Odd works send their numbers as numeric strings, even ones as numbers.
fnd::Value mixed(bool asText, long long value) {
    return asText ? fnd::Value(std::to_string(value)) : fnd::Value(value);
}

// Runs from 3 to 99 and is fixed for an id: work 1 gets 37 + 3 = 40, work 2 gets 74 + 3 = 77.
// Marks by accounts are added on top by the callers.
int baseLikes(int id) { return (id * 37) % 97 + 3; }
int baseFavorites(int id) { return (id * 11) % 23; }

// tagsOf takes its indexes modulo 10, so the length of this table and that number have to change
// together.
constexpr std::array<const char*, 10> kTags{"Sky", "Lake", "Mountain", "City", "Sunset", "飞行", "Été", "Ночь", "Coast", "Forest"};
constexpr std::array<const char*, 6> kAuthors{"Alex B.", "Mia K.", "Jonas W.", "Lena S.", "Tom R.", "Sara L."};
// item uses one index for the author, the city and the country, taken modulo the number of
// authors. The three tables therefore need the same length, and a city and its country the same
// position.
constexpr std::array<const char*, 6> kCities{"Munich", "Zurich", "Vienna", "Lyon", "Turin", "Graz"};
constexpr std::array<const char*, 6> kCountries{"Germany", "Switzerland", "Austria", "France", "Italy", "Austria"};

// 5 × 7 glyphs, one row a byte (bit 4 the left column).
struct Glyph {
    char c;
    std::array<std::uint8_t, 7> rows;
};
// Covers the digits and the letters that drawnPicture puts in front of them. A character with no
// entry here is left blank by draw but still takes up its place in the label.
constexpr std::array<Glyph, 14> kGlyphs{{
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
}};

// A picture of `width` × `height`: a gradient of a hue picked by `seed` and
// `label` in large white letters across its middle, drawn pixel by pixel (no
// drawing context: no GUI object in the process).
std::vector<std::uint8_t> draw(int width, int height, const std::string& label, int seed) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // The seed becomes a position from 0 to just under 6 on the colour wheel, and x is the
    // strength of the second colour there. Seed 3 gives 141 / 60 = 2.35 and x = 0.35, so the tint
    // is {0, 1, 0.35}.
    const double hue = (seed * 47 % 360) / 60.0;
    const double x = 1 - std::fabs(std::fmod(hue, 2) - 1);
    const std::array<double, 3> tint = hue < 1 ? std::array<double, 3>{1, x, 0} : hue < 2 ? std::array<double, 3>{x, 1, 0}
                                     : hue < 3 ? std::array<double, 3>{0, 1, x} : hue < 4 ? std::array<double, 3>{0, x, 1}
                                     : hue < 5 ? std::array<double, 3>{x, 0, 1} : std::array<double, 3>{1, 0, x};
    for (int row = 0; row < height; ++row) {
        // Brightness climbs from 0.35 in the top row to 0.80 in the bottom one. The max keeps a
        // picture one row high from dividing by zero.
        const double light = 0.35 + 0.45 * row / std::max(1, height - 1);
        std::array<std::uint8_t, 4> c{};
        // The 0.25 floor keeps a channel from going fully dark. The brightest value possible is
        // 255 * 0.80 = 204, which stays below the 250 of the letters, so the label is readable on
        // any hue.
        for (int k = 0; k < 3; ++k) c[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(255 * (0.25 + 0.75 * tint[static_cast<std::size_t>(k)]) * light);
        c[3] = 255;
        std::uint8_t* line = &rgba[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) * 4];
        for (int col = 0; col < width; ++col) std::copy(c.begin(), c.end(), line + col * 4);
    }
    // A glyph takes five columns and one of space, and the last space is dropped: "P12" needs 3 *
    // 6 - 1 = 17 columns.
    const int columns = static_cast<int>(label.size()) * 6 - 1;
    // The largest whole scale at which the letters fill at most two fifths of the height and four
    // fifths of the width, but no less than 1. For "P12" on 1600 × 1050 the height allows 60 and
    // the width 75, so 60 is used and the text starts at 290, 315.
    const int scale = std::max(1, std::min(height * 2 / 5 / 7, width * 4 / 5 / std::max(1, columns)));
    const int left = (width - columns * scale) / 2, top = (height - 7 * scale) / 2;
    for (std::size_t i = 0; i < label.size(); ++i) {
        const auto glyph = std::find_if(kGlyphs.begin(), kGlyphs.end(), [&](const Glyph& g) { return g.c == label[i]; });
        if (glyph == kGlyphs.end()) continue;
        for (int gy = 0; gy < 7; ++gy) {
            for (int gx = 0; gx < 5; ++gx) {
                // The mask moves from 0x10 for the left column to 0x01 for the right one.
                if (!(glyph->rows[static_cast<std::size_t>(gy)] & (0x10 >> gx))) continue;
                const int x0 = left + (static_cast<int>(i) * 6 + gx) * scale, y0 = top + gy * scale;
                // A set bit becomes a square of scale × scale pixels, clipped to the picture so
                // that a label too wide at scale 1 cannot write outside the buffer. Three channels
                // are filled; alpha keeps the 255 of the background.
                for (int y = std::max(0, y0); y < std::min(height, y0 + scale); ++y)
                    for (int xx = std::max(0, x0); xx < std::min(width, x0 + scale); ++xx)
                        std::fill_n(&rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(xx)) * 4], 3, std::uint8_t{250});
            }
        }
    }
    return rgba;
}

// One code point of UTF-8 at `i` (advanced past it); a broken byte as itself.
std::uint32_t decode(const std::string& s, std::size_t& i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    // The number of bytes that follow the lead byte. ASCII, a stray continuation byte and 0xF8 or
    // above give 0 and are returned as they are.
    const std::size_t more = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC0 && b < 0xE0 ? 1 : 0;
    // Also catches a sequence cut off by the end of the text, before the loop below reads past it.
    if (more == 0 || i + more >= s.size()) {
        ++i;
        return b;
    }
    // Strips the length marker from the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
    // three following bytes. For C3 89 that leaves 3, and the loop makes (3 << 6) | 9 = 0xC9, the
    // letter É.
    std::uint32_t cp = b & (0x3Fu >> more);
    for (std::size_t k = 1; k <= more; ++k) {
        const auto next = static_cast<std::uint8_t>(s[i + k]);
        // Just the lead byte is used up here, so the byte that broke the sequence is decoded on
        // its own next time.
        if ((next & 0xC0) != 0x80) {
            ++i;
            return b;
        }
        cp = (cp << 6) | (next & 0x3Fu);
    }
    i += more + 1;
    return cp;
}

// Appends a code point as one to four bytes of UTF-8. A broken byte that decode returned as itself
// comes out as a proper character: 0xFF is written as C3 BF.
void encode(std::uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The numbers are those of CommunityWorks::Kind, to which callers cast them, and they are also
// stored in the keys of the marks. The two have to stay in step.
std::optional<int> kindOf(const std::string& word) {
    if (word == "photos") return 0;
    if (word == "videos") return 1;
    return std::nullopt;
}

}  // namespace

CommunityWorks::CommunityWorks(std::string baseURL, std::function<bool(double)> hold)
    : baseURL_(std::move(baseURL)), hold_(std::move(hold)) {}

// Decodes, shifts and encodes one code point at a time. search folds both the wanted text and the
// tags with it, so malformed bytes change in the same way on both sides and still compare equal.
std::string CommunityWorks::folded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = decode(text, i);
        // In these ranges the small letter lies 0x20 above the capital: É, 0xC9, becomes 0xE9. The
        // multiplication sign 0xD7 and the unassigned 0x3A2 sit inside the ranges without being
        // capitals and are left out. The Cyrillic row from 0x400 is 0x50 away from its small
        // letters, so Ё, 0x401, becomes 0x451.
        if ((cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) ||
            (cp >= 0x410 && cp <= 0x42F))
            cp += 0x20;
        else if (cp >= 0x400 && cp <= 0x40F)
            cp += 0x50;
        encode(cp, out);
    }
    return out;
}

// Needs no lock, as the tags depend on the arguments alone. Photo 2 gets entries 2 and 6, Mountain
// and Été; video 2 is shifted by 3 and gets entries 5 and 9.
std::vector<std::string> CommunityWorks::tagsOf(const std::string& kind, int id) {
    const int offset = kind == "videos" ? 3 : 0;
    std::vector<std::string> out{kTags[static_cast<std::size_t>((id + offset) % 10)]};
    if (id % 2 == 0) out.emplace_back(kTags[static_cast<std::size_t>((id * 3 + offset) % 10)]);
    if (id % 5 == 0) out.emplace_back(kTags[static_cast<std::size_t>((id * 7 + 1 + offset) % 10)]);
    // One work in four of each kind, a different four: a search for "alps" finds some of both.
    if ((id + (kind == "videos" ? 1 : 0)) % 4 == 0) out.emplace_back("Alps");
    // unique removes neighbours only, which is enough here. The first two picks agree when id is a
    // multiple of 10 (photo 10 picks Sky twice), while the third differs from both by an odd
    // number and so cannot repeat either. Other multipliers would need this checked again.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Counts set by a command are kept by id without the kind, so photo 7 and video 7 share one.
// Without an entry, work 7 has 7 comments and work 13 has none.
int CommunityWorks::commentCountOf(int id) const {
    const auto it = commentCounts_.find(id);
    return it != commentCounts_.end() ? it->second : id % 13;
}

// Walks the whole set, because the keys are ordered by account first and the marks of one work are
// therefore scattered through it.
int CommunityWorks::marksOf(Kind kind, int id, bool favorites) const {
    const auto& marks = favorites ? favorites_ : likes_;
    return static_cast<int>(std::count_if(marks.begin(), marks.end(), [&](const auto& m) {
        return std::get<1>(m) == kind && std::get<2>(m) == id;
    }));
}

// Builds one work in full from its number. Odd ids send many numbers and flags as strings and even
// ids as real numbers and booleans, so a list with neighbouring ids contains both forms.
fnd::Dictionary CommunityWorks::item(Kind kind, int id) const {
    const bool text = id % 2 == 1;
    const std::size_t who = static_cast<std::size_t>(id) % kAuthors.size();
    const int accountId = 100 + static_cast<int>(who);
    const std::string kindWord = kind == Photo ? "photos" : "videos";
    const std::string pictures = baseURL_ + "pictures/" + kindWord + "/" + std::to_string(id) + "/";
    fnd::Array tags;
    for (const auto& tag : tagsOf(kindWord, id)) tags.emplace_back(tag);
    // Read before the array is moved into the reply at the end; afterwards its size could no
    // longer be relied on.
    const std::size_t tagCount = tags.size();
    // Days run from 01 to 28 so that the date is valid, with the zero added by hand: id 8 gives
    // 2015-03-09 and id 9 gives 2015-03-10.
    const std::string day = std::string("2015-03-") + (id % 28 + 1 < 10 ? "0" : "") + std::to_string(id % 28 + 1);
    const std::string title = (kind == Photo ? "Photo #" : "Video #") + std::to_string(id);

    fnd::Dictionary out;
    // With nulls_ set the keys stay in the reply and their values become null, which is different
    // from leaving the fields out. A field added with out.set directly would escape this switch.
    const auto add = [&](const char* key, fnd::Value value) { out.set(key, nulls_ ? fnd::Value() : std::move(value)); };
    add("account_id", mixed(text, accountId));
    add("account_name", kAuthors[who]);
    add("account_avatar", baseURL_ + "pictures/avatars/" + std::to_string(accountId) + ".png");
    add("account_city", kCities[who]);
    add("account_location", std::string(kCities[who]) + ", " + kCountries[who]);
    if (kind == Photo) {
        // One place further in the tables than the author's own city, wrapping at the end, so
        // where a photo was taken differs from where its author lives.
        add("city", kCities[(who + 1) % kCities.size()]);
        add("country", kCountries[(who + 1) % kCountries.size()]);
        add("created_at", "2015-03-01T10:20:30Z");
    } else {
        add("created_at", day + "T08:15:00Z");
    }
    add("description", "Flown over " + std::string(kCities[who]) + " (" + title + ")");
    add("event_id", "event-" + std::to_string(id % 4));
    add("id", mixed(text, id));
    // Four forms of a flag: ids 1 to 4 send the string "true", false, the string "0" and true.
    add("is_join", text ? fnd::Value(id % 4 == 1 ? "true" : "0") : fnd::Value(id % 4 == 0));
    if (kind == Photo) {
        add("lat", text ? fnd::Value("22.5") : fnd::Value(47.5 + id / 100.0));
        add("lng", text ? fnd::Value("114.25") : fnd::Value(11.5 + id / 100.0));
    }
    add("location", std::string(kCities[who]) + " riverside");
    if (kind == Photo) {
        add("make", "ZYR");
        // Padded on the left to 32 characters, the length of an MD5 in hex, but not computed from
        // the picture: id 60 gives thirty letters a followed by 60.
        add("md5", std::string(32 - std::to_string(id).size(), 'a') + std::to_string(id));
    }
    add("member_id", "member-" + std::to_string(accountId));
    if (kind == Photo) add("model", "ZYR Cam 4K");
    add("provider", mixed(text, id % 3));
    if (kind == Photo) add("province", "Bavaria");
    add("run_level", "1");
    add("run_status", "published");
    add("title", title);
    add("updated_at", (kind == Photo ? std::string("2015-03-01") : day) + "T12:00:00Z");
    if (kind == Photo) {
        add("original_url", pictures + "original.jpg");
        add("thumb_s_url", pictures + "thumb_s.jpg");
        add("thumb_l_url", pictures + "thumb_l.jpg");
        add("thumb_h_url", pictures + "thumb_h.jpg");
    } else {
        add("thumbnail_large_url", pictures + "large.png");
        add("thumbnail_medium_url", pictures + "medium.png");
        add("thumbnail_small_url", pictures + "small.png");
        add("duration", std::to_string(30 + id % 90));
        add("reference_url", baseURL_ + "videos/" + std::to_string(id));
        add("embed_url", baseURL_ + "videos/" + std::to_string(id) + "/embed");
        add("resource_id", "res" + std::to_string(1000 + id));
    }
    add("is_public", "1");
    add("views_count", mixed(text, id * 13 + 7));
    // The same sum as in the reply of mark, so a list fetched after a like shows the count the
    // like returned. Photo 1 with one like sends 40 + 1 as the string "41".
    add("likes_count", mixed(text, baseLikes(id) + marksOf(kind, id, false)));
    add("comments_count", mixed(text, commentCountOf(id)));
    add("favorites_count", mixed(text, baseFavorites(id) + marksOf(kind, id, true)));
    add("camera", "ZYR Cam 4K");
    add("tags_count", mixed(text, static_cast<long long>(tagCount)));
    add("tags", std::move(tags));
    return out;
}

// index counts from 1. As with works, odd ones send strings and even ones numbers, and nulls_
// blanks the values.
fnd::Dictionary CommunityWorks::comment(int workId, int index) const {
    const bool text = index % 2 == 1;
    const std::size_t who = static_cast<std::size_t>(workId + index) % kAuthors.size();
    // Every fourth comment runs over three lines.
    const std::string content = index % 4 == 0 ? "Great light over the lake.\nWhich height was this?\nThanks for sharing!"
                                               : "Nice flight #" + std::to_string(index);
    // Steps of seven minutes that wrap within the hour: comment 8 is at 09:56 and comment 9 at
    // 09:03. The list is in order of index, not of time.
    const int minute = (index * 7) % 60;
    fnd::Dictionary out;
    const auto add = [&](const char* key, fnd::Value value) { out.set(key, nulls_ ? fnd::Value() : std::move(value)); };
    // Work 5's comment 3 gets 503. The numbers do not repeat within one work.
    add("id", mixed(text, workId * 100 + index));
    add("avatar", baseURL_ + "pictures/avatars/" + std::to_string(200 + static_cast<int>(who)) + ".png");
    add("user", kAuthors[who]);
    add("user_id", "user-" + std::to_string(200 + who));
    add("like_count", mixed(text, index * 3 % 11));
    add("is_current_user_liked", text ? fnd::Value("no") : fnd::Value(index % 3 == 0));
    add("created_at", std::string("2015-03-02 09:") + (minute < 10 ? "0" : "") + std::to_string(minute));
    add("content", content);
    return out;
}

// Takes the complete list of ids in its final order and builds just the works of the page asked
// for. A page past the end gives empty items with the totals still filled in, not an error.
TestResponse CommunityWorks::page(Kind kind, std::vector<int> ids, const TestRequest& request, bool feed) const {
    const int pageNumber = number(request.param("page"), 1, 1 << 20).value_or(1);
    // A size out of range is replaced by the default, not clamped: 201 gives pages of 24, not of
    // 200.
    const int pageSize = number(request.param("page_size"), 1, kMostPageSize).value_or(kDefaultPageSize);
    const int total = static_cast<int>(ids.size());
    fnd::Array items;
    const long long first = static_cast<long long>(pageNumber - 1) * pageSize;
    for (long long i = first; i < std::min<long long>(total, first + pageSize); ++i)
        items.emplace_back(item(kind, ids[static_cast<std::size_t>(i)]));
    fnd::Dictionary payload{{"page_size", pageSize},
                            {"total_page", (total + pageSize - 1) / pageSize},
                            {"total_count", total},
                            {"items", std::move(items)}};
    // Searches keep to "page" whatever the command has set. Both passes the two tests below and so
    // sends the number under both names.
    const PageKey key = feed ? pageKey_ : PageKey::Page;
    if (key != PageKey::CurrentPage) payload.set("page", pageNumber);
    if (key != PageKey::Page) payload.set("current_page", pageNumber);
    return worksReply(0, "ok", std::move(payload));
}

// The lock is held from reading the count until page has built the reply, so a command in between
// cannot mix two states in one page.
TestResponse CommunityWorks::feed(const std::string& kindWord, const std::string& category, const TestRequest& request) {
    const auto kind = kindOf(kindWord);
    if (!kind || (category != "popular" && category != "latest")) return worksReply(kWorksStatusNoWork, "no such list", {}, 404);
    std::lock_guard lock(mutex_);
    std::vector<int> ids;
    for (int id = countOf(Kind(*kind)); id >= 1; --id) ids.push_back(id);  // latest: the newest first
    // Sorts by the computed likes without those of accounts, so a like does not move a work to
    // another page while a client is paging. The stable sort keeps the newer work first on a tie:
    // 98 and 1 both have 40, and 98 leads.
    if (category == "popular")
        std::stable_sort(ids.begin(), ids.end(), [](int a, int b) { return baseLikes(a) > baseLikes(b); });
    return page(Kind(*kind), std::move(ids), request, true);
}

// Matches any part of a tag, so "alp" finds "Alps", and an empty tag finds the whole list, since a
// work has at least one tag. Results are newest first.
TestResponse CommunityWorks::search(const std::string& kindWord, const TestRequest& request) {
    const auto kind = kindOf(kindWord);
    if (!kind) return worksReply(kWorksStatusNoWork, "no such list", {}, 404);
    const std::string wanted = folded(request.param("tag"));
    std::lock_guard lock(mutex_);
    std::vector<int> ids;
    for (int id = countOf(Kind(*kind)); id >= 1; --id) {
        const auto tags = tagsOf(kindWord, id);
        if (std::any_of(tags.begin(), tags.end(), [&](const std::string& t) { return folded(t).find(wanted) != std::string::npos; }))
            ids.push_back(id);
    }
    return page(Kind(*kind), std::move(ids), request);
}

TestResponse CommunityWorks::comments(const std::string& kindWord, const std::string& idText) {
    const auto kind = kindOf(kindWord);
    std::lock_guard lock(mutex_);
    // The upper bound is the current number of works, so it has to be read under the lock. With a
    // count of 0 no id fits, and the answer is 404.
    const auto id = kind ? number(idText, 1, countOf(Kind(*kind))) : std::nullopt;
    if (!id) return noSuchWork();
    fnd::Array items;
    for (int index = 1; index <= commentCountOf(*id); ++index) items.emplace_back(comment(*id, index));
    return worksReply(0, "ok", {{"items", std::move(items)}});
}

// Adds or removes one account's mark and replies with the count after the change. Repeating a
// request changes nothing, because the marks are a set: photo 2 starts at 22 favourites, goes to
// 23 on the first add and stays there on a second one by the same account.
TestResponse CommunityWorks::mark(const std::string& kindWord, const std::string& idText, const std::string& what, bool add,
                                  int accountId) {
    const auto kind = kindOf(kindWord);
    std::lock_guard lock(mutex_);
    const auto id = kind ? number(idText, 1, countOf(Kind(*kind))) : std::nullopt;
    if (!id || (what != "likes" && what != "favorites")) return noSuchWork();
    // Checked after the work, so an unknown work answers 404 even to an unknown token.
    if (accountId == 0) return worksReply(kWorksStatusTokenInvalid, "token_invalid");
    const bool favorites = what == "favorites";
    auto& marks = favorites ? favorites_ : likes_;
    const auto key = std::make_tuple(accountId, *kind, *id);
    if (add) marks.insert(key);
    else marks.erase(key);
    const int count = (favorites ? baseFavorites(*id) : baseLikes(*id)) + marksOf(Kind(*kind), *id, favorites);
    if (favorites) return worksReply(0, statusMsg_, {{"favorites_count", count}, {"you_fav_now", add}});
    return worksReply(0, statusMsg_, {{"likes_count", count}, {"you_like_now", add}});
}

// Checks the name and finds size, seed and label from it, then serves the file from the cache or
// draws it. The check comes before the cache, so a picture drawn earlier is no longer served once
// its work is gone.
std::string CommunityWorks::drawnPicture(const std::string& name, std::string& contentType) {
    // photos/ID/{original,thumb_h,thumb_l,thumb_s}.jpg, videos/ID/{large,medium,small}.png, avatars/N.png
    struct Size {
        const char* file;
        int width, height;
    };
    static constexpr std::array<Size, 4> kPhotoSizes{{{"original.jpg", 1600, 1050}, {"thumb_h.jpg", 1200, 788},
                                                      {"thumb_l.jpg", 640, 420}, {"thumb_s.jpg", 320, 210}}};
    static constexpr std::array<Size, 3> kVideoSizes{{{"large.png", 1280, 720}, {"medium.png", 640, 360}, {"small.png", 320, 180}}};
    int width = 0, height = 0, seed = 0;
    std::string label;
    bool png = true;
    const auto slash = name.find('/');
    const std::string folder = name.substr(0, slash);
    // A name without a slash leaves rest empty, which both branches below turn into an empty
    // result.
    const std::string rest = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    if (folder == "avatars") {
        const auto dot = rest.find('.');
        // The part from the first dot on must be exactly ".png", so "7.x.png" is refused.
        const auto n = dot == std::string::npos || rest.substr(dot) != ".png" ? std::nullopt : number(rest.substr(0, dot), 1, 99999);
        if (!n) return {};
        width = height = 128;
        seed = *n;
        label = "A" + std::to_string(*n);
    } else if (const auto kind = kindOf(folder)) {
        const auto second = rest.find('/');
        if (second == std::string::npos) return {};
        std::optional<int> id;
        {
            // Released at the end of this block, before pictureMutex_ is taken. The two are not
            // held together, and a slow drawing does not block the lists.
            std::lock_guard lock(mutex_);
            id = number(rest.substr(0, second), 1, countOf(Kind(*kind)));
        }
        if (!id) return {};
        const std::string file = rest.substr(second + 1);
        const Size* size = nullptr;
        if (*kind == Photo) {
            for (const auto& s : kPhotoSizes) if (file == s.file) size = &s;
        } else {
            for (const auto& s : kVideoSizes) if (file == s.file) size = &s;
        }
        if (!size) return {};
        width = size->width;
        height = size->height;
        // Gives the photo and the video with the same number different hues: number 5 has seeds 15
        // and 16. All sizes of one work share a seed and so look alike.
        seed = *id * 3 + *kind;
        label = (*kind == Photo ? "P" : "V") + std::to_string(*id);
        png = *kind == Video;
    } else {
        return {};
    }
    // Set before the cache is searched, because a cached entry holds just the name and the file.
    contentType = png ? "image/png" : "image/jpeg";
    // Kept while drawing too, so two requests for the same new picture draw it once; requests for
    // other pictures wait meanwhile.
    std::lock_guard lock(pictureMutex_);
    for (auto it = pictures_.begin(); it != pictures_.end(); ++it) {
        if (it->first != name) continue;
        // Moves the entry to the front without copying it, so the back of the list is the one
        // unused for longest.
        pictures_.splice(pictures_.begin(), pictures_, it);
        return pictures_.front().second;
    }
    const auto rgba = draw(width, height, label, seed);
    const auto image = ui::Image::fromRGBA(rgba.data(), width, height);
    const auto bytes = png ? image->pngData() : image->jpegData(0.85);
    std::string file(bytes.begin(), bytes.end());
    pictures_.emplace_front(name, file);
    pictureBytes_ += file.size();
    // Drops entries from the back until the files fit. The newest is kept even if it exceeds the
    // limit by itself, and pictureBytes_ must be lowered before the entry is popped.
    while (pictureBytes_ > kPictureCacheBytes && pictures_.size() > 1) {
        pictureBytes_ -= pictures_.back().second.size();
        pictures_.pop_back();
    }
    return file;
}

// Works through delay, failure and drawing in that order, so with both set a failing picture is
// also late.
TestResponse CommunityWorks::picture(const std::string& name) {
    PictureMode mode;
    double delay;
    {
        std::lock_guard lock(mutex_);
        // Copied so that the lock is free during the wait. A command given meanwhile affects later
        // requests, not this one.
        mode = pictureMode_;
        delay = pictureDelay_;
    }
    if (delay > 0 && !hold_(delay)) return TestResponse::text("web-fakes: too many delayed requests at once\n", 503);
    if (mode == PictureMode::Fail) return TestResponse::text("no such picture (community picture fail)\n", 404);
    std::string contentType;
    std::string file = drawnPicture(name, contentType);
    // Comes before the padding, so an unknown name stays a 404 in huge mode. The padding is
    // applied to this copy and leaves the cached file as it was.
    if (file.empty()) return TestResponse::text("no such picture\n", 404);
    // Past the end of the picture's data: a decoder may still read it, a cap refuses it.
    if (mode == PictureMode::Huge) file.resize(kHugePictureBytes, '\0');
    TestResponse out = TestResponse::text(std::move(file));
    // Replaces the type of the text reply, which is used here just to carry the bytes.
    out.contentType = contentType;
    return out;
}

// The limits and starting counts are typed out in these texts and in the refusals of command, so a
// change to the constants in the header has to be repeated in both.
std::vector<std::string> CommunityWorks::usage() const {
    return {"works photos|videos N (the works of a kind, 0 to 1000; 60 photos and 40 videos at start)",
            "comments ID N (the comments of the works with that id, 0 to 200; id modulo 13 at start)",
            "nulls on|off (every field of every work and comment sent as null)",
            "status-msg TEXT|ok (the status_msg of likes and favourites)",
            "picture fail|huge|ok (pictures answer 404, 9 MiB, or normally)",
            "picture delay S (pictures answer after S seconds, 0 to 120)",
            "page-key page|current_page|both (where the category lists send their page number; page at start)"};
}

// Words are checked in full before anything is changed, so a refused command leaves the state as
// it was. An accepted one returns a single line that echoes the command.
std::optional<std::vector<std::string>> CommunityWorks::command(const std::vector<std::string>& words) {
    const std::string what = words.empty() ? std::string() : words[0];
    const auto refused = [](const std::string& why) { return std::vector<std::string>{std::string(), why}; };
    std::string line = "community";
    for (const auto& w : words) line += " " + w;
    const auto ok = [&] { return std::vector<std::string>{outputLine("ok " + echoed(line))}; };
    if (what == "works") {
        const auto kind = words.size() == 3 ? kindOf(words[1]) : std::nullopt;
        const auto count = words.size() == 3 ? number(words[2], 0, kMostWorks) : std::nullopt;
        if (!kind || !count) return refused("works photos|videos N, N from 0 to 1000");
        // The count and the marks change under one lock. Going from 60 photos to 10 deletes the
        // marks on photos 11 and up, and raising the count again does not bring them back. Comment
        // counts set by command stay.
        std::lock_guard lock(mutex_);
        (*kind == Photo ? photos_ : videos_) = *count;
        // Marks of works that are gone go with them.
        for (auto* marks : {&likes_, &favorites_})
            std::erase_if(*marks, [&](const auto& m) { return std::get<1>(m) == *kind && std::get<2>(m) > *count; });
        return ok();
    }
    if (what == "comments") {
        // Bounded by the largest number a work can have, not by the present count, so comments can
        // be set before the work exists.
        const auto id = words.size() == 3 ? number(words[1], 1, kMostWorks) : std::nullopt;
        const auto count = words.size() == 3 ? number(words[2], 0, kMostComments) : std::nullopt;
        if (!id || !count) return refused("comments ID N, ID from 1 to 1000, N from 0 to 200");
        std::lock_guard lock(mutex_);
        commentCounts_[*id] = *count;
        return ok();
    }
    if (what == "nulls") {
        if (words.size() != 2 || (words[1] != "on" && words[1] != "off")) return refused("nulls on|off");
        std::lock_guard lock(mutex_);
        nulls_ = words[1] == "on";
        return ok();
    }
    if (what == "status-msg") {
        if (words.size() < 2) return refused("status-msg TEXT|ok");
        std::string text;
        for (std::size_t i = 1; i < words.size(); ++i) text += (i > 1 ? " " : "") + words[i];
        std::lock_guard lock(mutex_);
        // "ok" needs no special case: it is the starting text, so setting it restores the reply.
        statusMsg_ = text.substr(0, 80);
        return ok();
    }
    if (what == "page-key") {
        const std::string key = words.size() == 2 ? words[1] : std::string();
        if (key != "page" && key != "current_page" && key != "both") return refused("page-key page|current_page|both");
        std::lock_guard lock(mutex_);
        pageKey_ = key == "page" ? PageKey::Page : key == "current_page" ? PageKey::CurrentPage : PageKey::Both;
        return ok();
    }
    if (what == "picture") {
        std::lock_guard lock(mutex_);
        // Mode and delay are independent: "picture ok" leaves a delay in place, and "picture delay
        // 0" ends it.
        if (words.size() == 2 && (words[1] == "fail" || words[1] == "huge" || words[1] == "ok")) {
            pictureMode_ = words[1] == "fail" ? PictureMode::Fail : words[1] == "huge" ? PictureMode::Huge : PictureMode::Ok;
            return ok();
        }
        if (words.size() == 3 && words[1] == "delay") {
            double seconds = -1;
            const std::string& s = words[2];
            const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), seconds);
            // from_chars also reads "inf" and "nan", which isfinite refuses along with negative or
            // too long waits.
            if (ec == std::errc() && end == s.data() + s.size() && std::isfinite(seconds) && seconds >= 0 &&
                seconds <= kMostDelaySeconds) {
                pictureDelay_ = seconds;
                return ok();
            }
        }
        return refused("picture fail|huge|ok, or picture delay S with S seconds from 0 to 120");
    }
    // An unknown first word is not an error here; the caller can try it elsewhere.
    return std::nullopt;
}

// Read under one lock, so the values belong to the same moment. comments lists just the counts set
// by a command, and likes and favorites are totals over both kinds and all accounts.
fnd::Dictionary CommunityWorks::state() const {
    std::lock_guard lock(mutex_);
    fnd::Dictionary comments;
    for (const auto& [id, count] : commentCounts_) comments.set(std::to_string(id), count);
    return {{"photos", photos_},
            {"videos", videos_},
            {"comments", std::move(comments)},
            {"nulls", nulls_},
            {"statusMsg", statusMsg_},
            {"picture", pictureMode_ == PictureMode::Fail ? "fail" : pictureMode_ == PictureMode::Huge ? "huge" : "ok"},
            {"pictureDelay", pictureDelay_},
            {"pageKey", pageKey_ == PageKey::Page ? "page" : pageKey_ == PageKey::CurrentPage ? "current_page" : "both"},
            {"likes", static_cast<unsigned long long>(likes_.size())},
            {"favorites", static_cast<unsigned long long>(favorites_.size())}};
}

}  // namespace webfakes
