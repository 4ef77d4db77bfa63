// Every record of the community's lists read by the one rule: each field of
// each class from numbers, numeric strings, nulls and missing keys.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <variant>
#include <vector>

#include "community/feed/ZYRCreateZYRModel.h"
#include "community/feed/ZYRFavoriteMediaModel.h"
#include "community/feed/ZYRLikeMediaModel.h"
#include "fnd/PropertyList.h"

namespace community_records_tests {

// One value sent for every field, and how each kind of field reads it.
struct Sent {
    const char* json;  // none: the key is missing
    // Fractions are cut towards zero, so -7.9 gives -7, and values out of range stop at the
    // limits: 3000000000 gives INT_MAX. Text that does not begin with a number gives 0.
    int asInt;
    // Not held to the int range: 3000000000 reads as 3e9 here.
    float asFloat;
    // Not derived from the number: the text "Yes" gives 0 as an int and still reads as true.
    // Blanks, a sign and leading zeros are passed over, so " +t" is true and "-000" is false.
    bool asBool;
};
// Each json entry is raw JSON: with inner quotes it is a string, without them a number or a
// literal. "null" is a key that holds JSON null, nullptr a key that is not there, and the two must
// stay separate rows because optional members tell them apart.
const Sent kSent[] = {
    {R"("42")", 42, 42, true},
    {"42", 42, 42, true},
    {R"("22.5")", 22, 22.5f, true},
    {"22.5", 22, 22.5f, true},
    {R"("  -7x")", -7, -7, true},
    {R"("3000000000")", INT_MAX, 3e9f, true},
    {"3000000000", INT_MAX, 3e9f, true},
    {R"("-3000000000")", INT_MIN, -3e9f, true},
    {"-7.9", -7, -7.9f, true},
    {"true", 1, 1, true},
    {"1", 1, 1, true},
    {R"("1")", 1, 1, true},
    {R"("true")", 0, 0, true},
    {R"("Yes")", 0, 0, true},
    {R"("007")", 7, 7, true},
    {R"(" +t")", 0, 0, true},
    {"false", 0, 0, false},
    {"0", 0, 0, false},
    {R"("0")", 0, 0, false},
    {R"("-000")", 0, 0, false},
    {R"("no")", 0, 0, false},
    {R"("")", 0, 0, false},
    {"null", 0, 0, false},
    {nullptr, 0, 0, false},
    {"[1]", 0, 0, false},
    {R"({"a":1})", 0, 0, false},
};

// Ties a JSON key to the member it fills. The alternative held by the variant is the member's
// declared type and decides which expectation of Sent applies. Key and member may differ in name,
// as with "description" and descriptionString.
template <class R>
struct Field {
    const char* key;
    std::variant<int R::*, float R::*, bool R::*, fnd::Value R::*, std::optional<fnd::Value> R::*> member;
};

// Wraps the text as the member "v" of an object, so that a bare 42 or null can go through the same
// parser as a reply. If parsing fails, the failure is recorded and a default value returned, so
// the other rows still run.
fnd::Value parsed(const char* json) {
    auto wrapped = fnd::json::parse(std::string(R"({"v":)") + json + "}");
    EXPECT_TRUE(wrapped) << json;
    return wrapped ? (*wrapped)["v"] : fnd::Value();
}

// Builds one record per row of kSent, with that row's value under every listed key, and compares
// member by member. A new case is one more row and a new field one more entry in the caller's
// list; a member of another type needs an alternative in Field and a branch here.
template <class R>
void checkEveryField(const char* name, const std::vector<Field<R>>& fields) {
    for (const Sent& sent : kSent) {
        // The fixture reply: an item with every field holding the value.
        fnd::Dictionary item;
        // nullopt stands for the missing key, while JSON null is a value that is present.
        const std::optional<fnd::Value> value = sent.json ? std::optional<fnd::Value>(parsed(sent.json)) : std::nullopt;
        // Without a value the item stays empty, so the record is built from a dictionary that has
        // none of its keys.
        if (value)
            for (const auto& f : fields) item.set(f.key, *value);
        const R record(item);
        // Added to each failure message, for example "photo from 22.5", since one expectation runs
        // for many rows and fields.
        const std::string what = std::string(name) + " from " + (sent.json ? sent.json : "(missing)");
        for (const auto& f : fields) {
            // get_if gives null for an alternative that is not held, so one of the five branches
            // runs for a field. *p is a pointer to member, and record.**p the member itself.
            if (auto p = std::get_if<int R::*>(&f.member)) {
                EXPECT_EQ(record.**p, sent.asInt) << f.key << ": " << what;
            }
            if (auto p = std::get_if<float R::*>(&f.member)) {
                // Allows for the last places of a float, as -7.9 has no exact binary form.
                EXPECT_FLOAT_EQ(record.**p, sent.asFloat) << f.key << ": " << what;
            }
            if (auto p = std::get_if<bool R::*>(&f.member)) {
                EXPECT_EQ(record.**p, sent.asBool) << f.key << ": " << what;
            }
            if (auto p = std::get_if<fnd::Value R::*>(&f.member)) {
                // Unconverted: a number stays a number; null and missing the empty text.
                const fnd::Value expected = !value || value->isNull() ? fnd::Value("") : *value;
                EXPECT_EQ(record.**p, expected) << f.key << ": " << what;
                // The type is compared too, so that the text "42" and the number 42 cannot pass
                // for each other.
                EXPECT_EQ((record.**p).type(), expected.type()) << f.key << ": " << what;
            }
            if (auto p = std::get_if<std::optional<fnd::Value> R::*>(&f.member)) {
                // Here null stays a present null value and a missing key gives nullopt; neither
                // turns into the empty text as it does for plain values.
                EXPECT_EQ(record.**p, value) << f.key << ": " << what;  // tags as received
            }
        }
    }
}

using Photo = ZYRCreateZYRPhotoModel;
using Video = ZYRCreateZYRVideoModel;

TEST(CommunityRecords, EveryFieldOfEveryRecordReadsByTheRule) {
    const std::vector<Field<Photo>> photo{
        {"account_id", &Photo::account_id},       {"account_name", &Photo::account_name},
        {"account_avatar", &Photo::account_avatar}, {"account_city", &Photo::account_city},
        {"account_location", &Photo::account_location}, {"city", &Photo::city},
        {"country", &Photo::country},             {"created_at", &Photo::created_at},
        {"description", &Photo::descriptionString}, {"event_id", &Photo::event_id},
        {"id", &Photo::id_Num},                   {"is_join", &Photo::is_join},
        {"lat", &Photo::lat},                     {"lng", &Photo::lng},
        {"location", &Photo::location},           {"make", &Photo::make},
        {"md5", &Photo::md5},                     {"member_id", &Photo::member_id},
        {"model", &Photo::model},                 {"original_url", &Photo::original_url},
        {"thumb_s_url", &Photo::thumb_s_url},     {"thumb_l_url", &Photo::thumb_l_url},
        {"thumb_h_url", &Photo::thumb_h_url},     {"is_public", &Photo::is_public},
        {"views_count", &Photo::views_count},     {"likes_count", &Photo::likes_count},
        {"comments_count", &Photo::comments_count}, {"favorites_count", &Photo::favorites_count},
        {"camera", &Photo::camera},               {"tags_count", &Photo::tags_count},
        {"provider", &Photo::provider},           {"province", &Photo::province},
        {"run_level", &Photo::run_level},         {"run_status", &Photo::run_status},
        {"title", &Photo::title},                 {"updated_at", &Photo::updated_at},
        {"tags", &Photo::tags},
    };
    // Pins the length of the list, so an entry dropped by accident fails the test; adding a field
    // means raising the number.
    EXPECT_EQ(photo.size(), 37u);
    checkEveryField("photo", photo);

    const std::vector<Field<Video>> video{
        {"account_id", &Video::account_id},       {"account_name", &Video::account_name},
        {"account_avatar", &Video::account_avatar}, {"account_city", &Video::account_city},
        {"account_location", &Video::account_location}, {"created_at", &Video::created_at},
        {"updated_at", &Video::updated_at},       {"description", &Video::descriptionString},
        {"event_id", &Video::event_id},           {"id", &Video::id_Num},
        {"is_join", &Video::is_join},             {"location", &Video::location},
        {"member_id", &Video::member_id},         {"provider", &Video::provider},
        {"run_level", &Video::run_level},         {"run_status", &Video::run_status},
        {"title", &Video::title},                 {"reference_url", &Video::reference_url},
        {"embed_url", &Video::embed_url},         {"duration", &Video::duration},
        {"thumbnail_large_url", &Video::thumbnail_large_url}, {"thumbnail_medium_url", &Video::thumbnail_medium_url},
        {"thumbnail_small_url", &Video::thumbnail_small_url}, {"resource_id", &Video::resource_id},
        {"is_public", &Video::is_public},         {"camera", &Video::camera},
        {"tags", &Video::tags},                   {"views_count", &Video::views_count},
        {"likes_count", &Video::likes_count},     {"comments_count", &Video::comments_count},
        {"favorites_count", &Video::favorites_count}, {"tags_count", &Video::tags_count},
    };
    EXPECT_EQ(video.size(), 32u);
    checkEveryField("video", video);

    // The template argument is spelled out because R cannot be deduced from a braced list; the
    // photo and video lists are typed vectors and need no such help.
    checkEveryField<ZYRCommentModel>("comment", {{"id", &ZYRCommentModel::id_num},
                                                 {"avatar", &ZYRCommentModel::avatar},
                                                 {"user", &ZYRCommentModel::user},
                                                 {"user_id", &ZYRCommentModel::user_id},
                                                 {"like_count", &ZYRCommentModel::like_count},
                                                 {"is_current_user_liked", &ZYRCommentModel::is_current_user_liked},
                                                 {"created_at", &ZYRCommentModel::created_at},
                                                 {"content", &ZYRCommentModel::content}});
    // The key "page" fills current_page; the other keys here carry their member's name.
    checkEveryField<ZYRCreateZYRModel>("page", {{"page", &ZYRCreateZYRModel::current_page},
                                                {"page_size", &ZYRCreateZYRModel::page_size},
                                                {"status", &ZYRCreateZYRModel::status},
                                                {"total_page", &ZYRCreateZYRModel::total_page},
                                                {"total_count", &ZYRCreateZYRModel::total_count},
                                                {"status_msg", &ZYRCreateZYRModel::status_msg}});
    checkEveryField<ZYRLikeMediaModel>("like", {{"status", &ZYRLikeMediaModel::status},
                                                {"status_msg", &ZYRLikeMediaModel::status_msg},
                                                {"likes_count", &ZYRLikeMediaModel::likes_count},
                                                {"you_like_now", &ZYRLikeMediaModel::you_like_now}});
    // The reply's "favorites_count" lands in fav_count, unlike the like record, where key and
    // member agree.
    checkEveryField<ZYRFavoriteMediaModel>("favourite", {{"status", &ZYRFavoriteMediaModel::status},
                                                         {"status_msg", &ZYRFavoriteMediaModel::status_msg},
                                                         {"favorites_count", &ZYRFavoriteMediaModel::fav_count},
                                                         {"you_fav_now", &ZYRFavoriteMediaModel::you_fav_now}});
}

TEST(CommunityRecords, PictureAddressesBySize) {
    // An empty item: empty addresses for the known sizes, none past them.
    const Photo emptyPhoto{fnd::Dictionary{}};
    const Video emptyVideo{fnd::Dictionary{}};
    // Comparing with std::string() asks for an address that is present but empty; nullopt would
    // fail here. Photos know the sizes 0 to 3, videos 0 to 2.
    for (unsigned size = 0; size <= 3; ++size) EXPECT_EQ(emptyPhoto.getPhotoUrlWithType(size), std::string()) << size;
    for (unsigned size = 0; size <= 2; ++size) EXPECT_EQ(emptyVideo.getVideoThumbnailUrlWithType(size), std::string()) << size;
    EXPECT_EQ(emptyPhoto.getPhotoUrlWithType(4), std::nullopt);
    EXPECT_EQ(emptyVideo.getVideoThumbnailUrlWithType(3), std::nullopt);
    // Unlike the addresses, tags that were not sent stay nullopt and do not turn into an empty
    // value.
    EXPECT_EQ(emptyPhoto.tags, std::nullopt);
    EXPECT_EQ(emptyVideo.tags, std::nullopt);

    const auto photo = fnd::json::parse(R"({"original_url":"o","thumb_h_url":"h","thumb_l_url":"l","thumb_s_url":"s"})");
    const auto video = fnd::json::parse(R"({"thumbnail_large_url":"L","thumbnail_medium_url":"M","thumbnail_small_url":7})");
    ASSERT_TRUE(photo && video);
    const Photo p(photo->dictionary());
    const Video v(video->dictionary());
    // In the order of the sizes: 0 is original_url, 1 thumb_h_url, 2 thumb_l_url and 3
    // thumb_s_url. Each address has a letter of its own, so two sizes mixed up are noticed.
    const char* photoSizes[] = {"o", "h", "l", "s"};
    for (unsigned size = 0; size < 4; ++size) EXPECT_EQ(p.getPhotoUrlWithType(size), photoSizes[size]);
    EXPECT_EQ(v.getVideoThumbnailUrlWithType(0), "L");
    EXPECT_EQ(v.getVideoThumbnailUrlWithType(1), "M");
    EXPECT_EQ(v.getVideoThumbnailUrlWithType(2), "7");  // a number's own text
    // The largest size must be refused like 4. Turned into a signed int it would commonly be -1,
    // which a test against the upper end alone would let through.
    EXPECT_EQ(p.getPhotoUrlWithType(UINT_MAX), std::nullopt);

    // The video record's own null test, the base's rule.
    const fnd::Value null, number(5);
    // The argument is a pointer, so there can be a null value or no value at all. Both give the
    // empty text, and the number 5 comes back as a number.
    EXPECT_EQ(Video::getNotNullStringWithString(&null), fnd::Value(""));
    EXPECT_EQ(Video::getNotNullStringWithString(nullptr), fnd::Value(""));
    EXPECT_EQ(Video::getNotNullStringWithString(&number), fnd::Value(5));
}

}  // namespace community_records_tests
