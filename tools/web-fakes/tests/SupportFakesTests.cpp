// The upgrade service's stamp and list with the announcement the commands
// set, and the chat page's query check and its counter of loads.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "tools/web-fakes/tests/WebFakesTest.h"

namespace support_fakes_tests {

// Drives the upgrade service's stamp and version list and the live chat page, then checks the
// counters the fakes keep about them. getJSON turns a reply into a Value, while commands set the
// announcement that the next list carries. The counts are exact, so an added request in a test
// changes what the later state lines must expect.
class SupportFakes : public webfakes_testing::WebFakesTest {
protected:
    fnd::Value getJSON(const std::string& url) {
        const auto r = get(url);
        EXPECT_EQ(r.status, 200) << url;
        auto parsed = fnd::json::parse(r.body);
        // A body that is not JSON becomes an empty Value, so the caller's own checks report it.
        return parsed ? *parsed : fnd::Value();
    }
};

}  // namespace support_fakes_tests

using support_fakes_tests::SupportFakes;

TEST_F(SupportFakes, TheListCarriesTheAnnouncementSetAndEachChangeANewStamp) {
    const std::string base = fakes->settings().at("ZYRUpgradeServiceURL");
    ASSERT_EQ(base.rfind("https://127.0.0.1:", 0), 0u);
    const auto stamp = getJSON(base + "getday")["data"];
    ASSERT_TRUE(stamp.isInteger());
    auto list = getJSON(base + "redirect/links/vroel");
    EXPECT_TRUE(list["versionlist"].isArray() && list["versionlist"].array().empty());
    // With no announcement set the key is left out altogether, not sent as an empty value.
    EXPECT_FALSE(list.dictionary().contains("announcement"));

    // Spaces separate a command's arguments, so the texts are percent-encoded: "%20" stands for a
    // space inside one text. The first text becomes "en" and the second "zh".
    EXPECT_EQ(first("upgrade announcement g7 Flights%20resume%20on%20Monday. %E5%85%AC%E5%91%8A"),
              "web-fakes: ok upgrade announcement g7");
    // The stamp must change with the announcement, since a client that compares stamps would
    // otherwise not fetch the list again.
    EXPECT_NE(getJSON(base + "getday")["data"].toString(), stamp.toString());
    list = getJSON(base + "redirect/links/vroel");
    EXPECT_EQ(list["announcement"]["guid"].string(), "g7");
    EXPECT_EQ(list["announcement"]["en"].string(), "Flights resume on Monday.");
    EXPECT_EQ(list["announcement"]["zh"].string(), "\xE5\x85\xAC\xE5\x91\x8A");
    // Only two texts were given, so the third language has no key.
    EXPECT_FALSE(list["announcement"].dictionary().contains("jp"));
    // Two lists have been fetched so far, one before and one after the command. The getday
    // requests are not counted.
    EXPECT_EQ(state("upgrade")["listRequests"].toString(), "2");

    EXPECT_EQ(first("upgrade announcement none"), "web-fakes: ok upgrade announcement none");
    EXPECT_FALSE(getJSON(base + "redirect/links/vroel").dictionary().contains("announcement"));
    // No id, an id without a text, an escape cut short, too many texts, an escape that is not hex,
    // and an unknown word.
    for (const char* bad : {"upgrade announcement", "upgrade announcement g1", "upgrade announcement g1 bad%2",
                            "upgrade announcement g1 a b c d", "upgrade announcement g1 %zz", "upgrade list"})
        EXPECT_EQ(first(bad).rfind("web-fakes: bad command", 0), 0u) << bad;
}

TEST_F(SupportFakes, TheChatPageTakesOnlyTheApplicationsQueryAndCountsItsLoads) {
    const std::string base = fakes->settings().at("ZYRLiveChatHost");
    ASSERT_EQ(base.rfind("https://127.0.0.1:", 0), 0u);
    const std::string page = base + "live800/chatClient/chatbox.jsp";
    // The subject is the UTF-8 of two Chinese characters followed by APP.
    const std::string tail = "&prechatinfoexist=1&subject=%E6%89%8B%E6%9C%BAAPP";
    const auto good = get(page + "?jid=8000001&companyID=8000002" + tail);
    EXPECT_EQ(good.status, 200);
    EXPECT_NE(good.body.find("<h1>Live chat</h1>"), std::string::npos);
    EXPECT_NE(good.body.find("href=\"faq.jsp\""), std::string::npos);
    EXPECT_EQ(get(base + "live800/chatClient/faq.jsp").status, 200);
    // Each row breaks one rule and names a part of the message it must bring. In "1%262" the
    // encoded "&" does not split the query, so there are still four fields and the value of jid is
    // what gets refused.
    const std::pair<const char*, const char*> refused[] = {
        {"", "no query"},
        {"?companyID=8000002&jid=8000001", "the query has 2 fields, not 4"},
        {"?companyID=1&jid=2&prechatinfoexist=1&subject=%E6%89%8B%E6%9C%BAAPP", "field 1 is not jid"},
        {"?jid=&companyID=8000002&prechatinfoexist=1&subject=%E6%89%8B%E6%9C%BAAPP", "jid is not 1-32"},
        {"?jid=1%262&companyID=8000002&prechatinfoexist=1&subject=%E6%89%8B%E6%9C%BAAPP", "jid is not 1-32"},
        {"?jid=1&companyID=2&prechatinfoexist=0&subject=%E6%89%8B%E6%9C%BAAPP", "prechatinfoexist is not 1"},
        {"?jid=1&companyID=2&prechatinfoexist=1&subject=APP", "the subject is not"},
    };
    for (const auto& [query, why] : refused) {
        const auto r = get(page + query);
        EXPECT_EQ(r.status, 400) << query;
        EXPECT_NE(r.body.find(why), std::string::npos) << query << ": " << r.body;
    }
    const auto chat = state("chat");
    // One good chat page was loaded; neither the faq page nor the seven refusals add to the count.
    EXPECT_EQ(chat["loads"].toString(), "1");
    EXPECT_EQ(chat["refused"].toString(), std::to_string(std::size(refused)));
    // The ids are those of the good load, although refused queries with other ids came after it.
    EXPECT_EQ(chat["jid"].string(), "8000001");
    EXPECT_EQ(chat["companyID"].string(), "8000002");
}
