// What every community request and record shares: the e-mail check of the
// account forms and the way a record reads a reply's fields.
#include <gtest/gtest.h>

#include <string>

#include "community/account/NSString+ValidEmail.h"
#include "community/account/ZYRAccountManager.h"
#include "fnd/PropertyList.h"

namespace community_conventions_tests {

// "name@" + a two-label domain, padded in the local part to `length` characters.
std::string addressOfLength(std::size_t length) {
    const std::string domain = "@zyr.example";
    return std::string(length - domain.size(), 'a') + domain;
}

TEST(ValidEmail, ThePatternAndTheLength) {
    struct Case {
        std::string address;
        bool valid;
    } cases[] = {
        {"", false},
        {"pilot@zyr.example", true},
        {"Pilot.Name_1%x+y-z@Zyr9.COM", true},  // . _ % + - in the local part, digits in the domain
        {"pilot.zyr.example", false},           // no "@"
        {"pilot@mail.zyr.example", false},      // a sub-domain: two dots
        {"pilot@zyr-air.example", false},       // a hyphen in the domain
        {"pilot@zyr.e", false},                 // a one-letter top-level part
        {"pilot@zyr.c0m", false},               // a digit in the top-level part
        {"pilot@zyr.example ", false},          // the whole text must match
        {"pi lot@zyr.example", false},
        {"pilöt@zyr.example", false},
        {addressOfLength(127), true},
        {addressOfLength(128), false},
        {addressOfLength(4096), false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidEmail(c.address), c.valid) << c.address;
    EXPECT_EQ(std::string(kZYRValidEmailPattern).size() < 128, true);
    EXPECT_TRUE(matchWithPattern("abc", "[a-c]+"));
    EXPECT_FALSE(matchWithPattern("abcd", "[a-c]+"));  // anchored at both ends
}

// A record of the shape the feed's records take: key paths into nested objects.
class PageRecord : public ZYRUserCenterModel {
public:
    explicit PageRecord(const fnd::Dictionary& a) : count(integerField(a, "page.count")), name(stringField(a, "page.name")) {}
    long long count;
    std::string name;
};

TEST(UserCenterRecord, FieldsReadAsTheServiceSendsThem) {
    struct Case {
        const char* json;
        int status;
        const char* statusMsg;
        const char* token;
    } cases[] = {
        {R"({"status":0,"status_msg":"ok","token":"t1","message":"hi"})", 0, "ok", "t1"},
        {R"({"status":null,"status_msg":null,"token":null})", 0, "", ""},
        {R"({})", 0, "", ""},
        {R"({"status":"0","status_msg":"ok"})", 0, "ok", ""},
        {R"({"status":"305","status_msg":"wrong"})", 305, "wrong", ""},
        {R"({"status":306.0,"status_msg":7,"token":["x"]})", 306, "", ""},  // no conversion to text
    };
    for (const auto& c : cases) {
        auto reply = fnd::json::parse(c.json);
        ASSERT_TRUE(reply && reply->isDictionary()) << c.json;
        const ZYRLoginModel model(reply->dictionary());
        EXPECT_EQ(model.status, c.status) << c.json;
        EXPECT_EQ(model.status_msg, c.statusMsg) << c.json;
        EXPECT_EQ(model.token, c.token) << c.json;
        const ZYRRegisterModel record(reply->dictionary());
        EXPECT_EQ(record.status, c.status) << c.json;
    }
    auto nested = fnd::json::parse(R"({"page":{"count":"12","name":"latest"}})");
    ASSERT_TRUE(nested);
    const PageRecord page(nested->dictionary());
    EXPECT_EQ(page.count, 12);
    EXPECT_EQ(page.name, "latest");
    auto flat = fnd::json::parse(R"({"page":"12"})");
    ASSERT_TRUE(flat);
    EXPECT_EQ(PageRecord(flat->dictionary()).count, 0);

    // Nulls and absences read as the empty text; anything else as it is.
    EXPECT_EQ(ZYRUserCenterModel::getNotNullStringWithString(nullptr), fnd::Value(""));
    const fnd::Value null;
    EXPECT_EQ(ZYRUserCenterModel::getNotNullStringWithString(&null), fnd::Value(""));
    const fnd::Value number(7);
    EXPECT_EQ(ZYRUserCenterModel::getNotNullStringWithString(&number), fnd::Value(7));
}

}  // namespace community_conventions_tests
