// The older account service's signed request against the web fakes over
// TLS: the signature base and the body of reserved characters, the nonce
// from a seeded source, the codes the service answers, and every way of
// getting 1001 or 5001.
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "community/account/ZYRLoginRegist.h"
#include "community/account/tests/CommunityFakesTest.h"
#include "crypto/Md5.h"
#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "fnd/UserDefaults.h"
#include "net/Http.h"
#include "net/Reachability.h"

namespace login_regist_testing {

using community_fakes_testing::CommunityFakesTest;

// The draws of a nonce, in turn (the last one repeated).
ZYRLoginRegist::RandomSource draws(std::vector<std::uint32_t> values) {
    // The index sits behind a shared_ptr because the lambda is not mutable and could not advance
    // an index of its own; copies of the source also share one place in the sequence.
    auto at = std::make_shared<std::size_t>(0);
    return [values = std::move(values), at] {
        // The index is held at the last value, so draws({'N', ' ', '~'}) gives N, a space, then ~
        // for good. The list must not be empty: size() - 1 would wrap round and the read would
        // fall outside the vector.
        const std::uint32_t v = values[std::min(*at, values.size() - 1)];
        ++*at;
        return v;
    };
}

// The application's own signing key, as the fakes read it.
std::string shippedSigningKey() {
    // A file that can't be read, or whose root is no dictionary, gives an empty key here instead
    // of a crash.
    const auto config = fnd::plist::readFile(fnd::bundle::pathForResource("ZYRConfig", "plist"));
    return config && config->isDictionary() ? (*config)[kZYRLegacyAccountSigningKeyKey].toString() : std::string();
}

class LoginRegistTest : public CommunityFakesTest {
protected:
    void SetUp() override {
        CommunityFakesTest::SetUp();
        net::Reachability::shared().setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
        // The signing key goes into the defaults before each test, which is where the tests below
        // replace or remove it.
        fnd::UserDefaults::standard().setString(kZYRLegacyAccountSigningKeyKey, shippedSigningKey());
    }
    void TearDown() override {
        // The instance is shared by the whole process, so a source or time-out left on it would
        // reach the next test. The fixed network status is lifted for the same reason.
        ZYRLoginRegist::sharedInstance()->setRandomSource({});
        ZYRLoginRegist::sharedInstance()->setTimeout(kZYRLoginRegistTimeout);
        net::Reachability::shared().setFixedStatus(std::nullopt);
        CommunityFakesTest::TearDown();
    }
    // The request blocks its thread: never the main one.
    static int offMain(const std::function<int()>& call) { return std::async(std::launch::async, call).get(); }
    // Capturing the arguments by reference is fine: offMain waits in get(), so both strings
    // outlive the call on the other thread.
    static int login(const std::string& user, const std::string& password) {
        return offMain([&] { return ZYRLoginRegist::sharedInstance()->login(user, password); });
    }
    static int regist(const std::string& user, const std::string& password) {
        return offMain([&] { return ZYRLoginRegist::sharedInstance()->regist(user, password); });
    }
};

TEST(LoginRegistForm, BaseSortedBodyInOrderAndTheSignatureOfTheBase) {
    // The nonce is handed over already percent-encoded and enters base and body unchanged, while
    // the user and the password are encoded here: "a b" becomes a%20b and "p&q=r" becomes
    // p%26q%3Dr.
    const auto form = ZYRLoginRegist::signForm("a b", "p&q=r", "1433124309", "Ab%7E%00", "abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(form.base, "nonce=Ab%7E%00&password=p%26q%3Dr&timestamp=1433124309&user=a%20b");
    // HMAC-SHA1 of that base with that key, worked out apart.
    EXPECT_EQ(form.signature, "CAD5FE597D83C9183E24C67B02012F85282FC281");
    // The base is sorted by field name, but the body keeps user, password, timestamp, nonce and
    // puts the signature last. The signature covers the base only, so the two orders can differ.
    EXPECT_EQ(form.body, "user=a%20b&password=p%26q%3Dr&timestamp=1433124309&nonce=Ab%7E%00&signature=" +
                             form.signature);
    // The reserved characters add no field.
    int fields = 1;
    // Fields are separators plus one. The "&" inside the password is sent as %26 and isn't
    // counted, which leaves four separators and five fields.
    for (const char c : form.body) fields += c == '&';
    EXPECT_EQ(fields, 5);
}

TEST(LoginRegistForm, TimestampToTheNearestSecond) {
    // A fraction of .120 rounds down and .7 rounds up to the next second; the text never carries a
    // decimal part.
    EXPECT_EQ(ZYRLoginRegist::timestampText(1433124309.120), "1433124309");
    EXPECT_EQ(ZYRLoginRegist::timestampText(1433124309.7), "1433124310");
    EXPECT_EQ(ZYRLoginRegist::timestampText(0), "0");
}

TEST(LoginRegistForm, TheRequestIsASecureSixSecondFormPost) {
    // With or without a trailing slash on the base, the URL must come out with exactly one slash
    // before "ios".
    for (const std::string base : {"https://account.zyr.example", "https://account.zyr.example/"}) {
        const auto signIn = ZYRLoginRegist::makeRequest(base, ZYRLoginRegistSignIn, "user=a");
        ASSERT_TRUE(signIn);
        EXPECT_EQ(signIn->url, "https://account.zyr.example/ios/signin");
        EXPECT_EQ(signIn->method, "POST");
        EXPECT_DOUBLE_EQ(signIn->timeout, 6);
        EXPECT_TRUE(signIn->secureOnly);
        EXPECT_EQ(signIn->headers, (net::Pairs{{"Content-Type", "application/x-www-form-urlencoded"}}));
        EXPECT_EQ(signIn->body.toString(), "user=a");
        const auto reg = ZYRLoginRegist::makeRequest(base, ZYRLoginRegistRegister, "user=a");
        ASSERT_TRUE(reg);
        EXPECT_EQ(reg->url, "https://account.zyr.example/ios/register");
    }
    // A type other than sign-in and register, or an empty base address, yields no request at all
    // instead of one with a broken URL.
    EXPECT_FALSE(ZYRLoginRegist::makeRequest("https://account.zyr.example", 2, "user=a"));
    EXPECT_FALSE(ZYRLoginRegist::makeRequest("", ZYRLoginRegistSignIn, "user=a"));
    EXPECT_DOUBLE_EQ(ZYRLoginRegist::sharedInstance()->timeout(), 6);
}

TEST(LoginRegistForm, OnlyAJsonObjectWithAnIntegerCodeIsAnAnswer) {
    // 2147483647 is the largest 32-bit int and passes; one more can't be held and counts as no
    // answer. Unlike the status of a ZYRLoginModel, a code sent as text is not converted, so "0"
    // gives 1001.
    const struct {
        std::string body;
        int code;
    } cases[] = {
        {R"({"code":0})", 0},
        {R"({"code":-7,"msg":"x"})", -7},
        {R"({"code":2147483647})", 2147483647},
        {R"({"code":2147483648})", 1001},
        {R"({"code":"0"})", 1001},
        {R"({"code":1.5})", 1001},
        {R"({"code":null})", 1001},
        {R"({"status":0})", 1001},
        {R"([{"code":0}])", 1001},
        {"0", 1001},
        {"<html><body>ok</body></html>", 1001},
        {"", 1001},
    };
    for (const auto& c : cases) {
        net::Response response;
        response.status = 200;
        response.body = fnd::Data::fromString(c.body);
        EXPECT_EQ(ZYRLoginRegist::resultCode(response, std::nullopt), c.code) << c.body;
    }
    net::Response refused;
    refused.status = 403;
    refused.body = fnd::Data::fromString(R"({"code":9})");
    // A refusing status still carries the service's code; a transport failure none.
    EXPECT_EQ(ZYRLoginRegist::resultCode(refused, fnd::Error{net::kErrorDomain, net::kErrorBadStatus, "403"}), 9);
    EXPECT_EQ(ZYRLoginRegist::resultCode(refused, fnd::Error{net::kErrorDomain, net::kErrorTimedOut, "late"}), 1001);
}

// A nonce is twenty draws, each written as one character or as a three-character escape. That
// gives the bounds: 20 when no draw needs escaping, 60 when all do, as with twenty zeros.
TEST_F(LoginRegistTest, NoncesOfTwentyToSixtyCharactersFromTheSeededSource) {
    auto regist = ZYRLoginRegist::sharedInstance();
    const struct {
        std::vector<std::uint32_t> values;
        std::string nonce;
    } cases[] = {
        {{'a'}, std::string(20, 'a')},
        {{0}, [] {
             std::string s;
             for (int i = 0; i < 20; ++i) s += "%00";
             return s;
         }()},
        // Taken modulo 255: 255 + 'A' is "A", 254 is the largest value, 0xFFFFFFFF is 0.
        {{255 + 'A', 254, 0xFFFFFFFFu, '~', ' ', '-', '.', '_', '9', 'Z'}, "A%FE%00~%20-._9ZZZZZZZZZZZ"},
    };
    // In the last row nine draws come before 'Z', and the repeated 'Z' fills the other eleven
    // places, which makes twenty. 254 is written %FE, and 0xFFFFFFFF is a multiple of 255, hence
    // %00.
    for (const auto& c : cases) {
        regist->setRandomSource(draws(c.values));
        EXPECT_EQ(regist->nonce(), c.nonce);
    }
    // An empty source brings back the built-in one, whose draws aren't known here, so only the
    // length can be checked.
    regist->setRandomSource({});
    for (int i = 0; i < 50; ++i) {
        const auto n = regist->nonce().size();
        EXPECT_GE(n, 20u);
        EXPECT_LE(n, 60u);
    }
}

TEST_F(LoginRegistTest, TheFakesVerifyTheSignatureAndKeepTheFieldsWhole) {
    ZYRLoginRegist::sharedInstance()->setRandomSource(draws({'N', ' ', '~'}));
    EXPECT_EQ(regist("a b", "p&q=r"), 0);
    const auto entry = lastRequest();
    EXPECT_EQ(entry["path"].toString(), "ios/register");
    EXPECT_EQ(entry["signature"].toString(), "good");
    const fnd::Array order = entry["order"].array();
    ASSERT_EQ(order.size(), 5u);
    const char* names[] = {"user", "password", "timestamp", "nonce", "signature"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(order[i].toString(), names[i]);
    EXPECT_EQ(entry["form"]["user"].toString(), "a b");
    // The password as its digest: all of "p&q=r" arrived as one value.
    const std::string password = "p&q=r";
    // The fakes log just the first eight hex digits of the password's MD5. A password cut at its
    // "&" would have given another digest.
    EXPECT_EQ(entry["form"]["password"].toString(),
              crypto::toHex(crypto::md5(fnd::ByteView(reinterpret_cast<const std::uint8_t*>(password.data()),
                                                      password.size())))
                  .substr(0, 8));
    // The service sees the nonce decoded: N, a space and eighteen times "~" are the twenty draws,
    // although the space travelled as %20.
    EXPECT_EQ(entry["form"]["nonce"].toString(), "N " + std::string(18, '~'));
    EXPECT_EQ(entry["form"]["timestamp"].toString(),
              ZYRLoginRegist::timestampText(fnd::Clock::current().wallNow()));

    // The name is taken even with another password. The sign-in with a trailing space then fails
    // with 4, so the password is compared as typed, without trimming.
    EXPECT_EQ(regist("a b", "other"), 3);  // a known user
    EXPECT_EQ(login("a b", "p&q=r"), 0);
    EXPECT_EQ(lastRequest()["path"].toString(), "ios/signin");
    EXPECT_EQ(login("a b", "p&q=r "), 4);
    EXPECT_EQ(login("pilot@zyr.example", "secret12"), 0);
}

TEST_F(LoginRegistTest, AnotherKeyIsABadSignatureAndNoKeySendsNothing) {
    // The key is read from the defaults for each request, so a change takes effect on the shared
    // instance at once.
    fnd::UserDefaults::standard().setString(kZYRLegacyAccountSigningKeyKey, "abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(login("pilot@zyr.example", "secret12"), 2);
    EXPECT_EQ(lastRequest()["signature"].toString(), "bad");
    const auto sent = requestCount();
    fnd::UserDefaults::standard().removeObject(kZYRLegacyAccountSigningKeyKey);
    EXPECT_EQ(login("pilot@zyr.example", "secret12"), 1001);
    EXPECT_EQ(requestCount(), sent);
}

TEST_F(LoginRegistTest, AnotherTypeOrNoNetworkSendsNothing) {
    // login and regist take no type, so the check of the type is reached through sendPostRequest
    // itself.
    EXPECT_EQ(offMain([] { return ZYRLoginRegist::sharedInstance()->sendPostRequest("a", "b", 2); }), 1001);
    EXPECT_EQ(offMain([] { return ZYRLoginRegist::sharedInstance()->sendPostRequest("a", "b", -1); }), 1001);
    // No network has its own code, 5001, apart from the 1001 of a request that failed or could not
    // be built. The count of 0 covers the two wrong types above as well.
    net::Reachability::shared().setFixedStatus(net::NetworkStatus::NotReachable);
    EXPECT_FALSE(ZYRLoginRegist::sharedInstance()->connectedToNetwork());
    EXPECT_EQ(login("pilot@zyr.example", "secret12"), 5001);
    EXPECT_EQ(regist("new@zyr.example", "secret12"), 5001);
    EXPECT_EQ(requestCount(), 0u);
    net::Reachability::shared().setFixedStatus(net::NetworkStatus::ReachableViaWWAN);
    EXPECT_TRUE(ZYRLoginRegist::sharedInstance()->connectedToNetwork());
}

TEST_F(LoginRegistTest, RepliesThatAreNotACodeAndPlainHttpElsewhereGive1001) {
    command("legacy reply html");
    EXPECT_EQ(login("pilot@zyr.example", "secret12"), 1001);
    command("legacy reply code 7");
    EXPECT_EQ(login("pilot@zyr.example", "secret12"), 7);
    command("legacy reply off");
    EXPECT_EQ(login("pilot@zyr.example", "secret12"), 0);
    // The password never goes out in the clear: refused before any I/O.
    const auto sent = requestCount();
    // The count is taken before the address changes; an equal count afterwards shows that 1001
    // came from the refusal and not from a reply.
    fnd::UserDefaults::standard().setString(kZYRLegacyAccountURLKey, "http://account.zyr.example");
    EXPECT_EQ(login("pilot@zyr.example", "secret12"), 1001);
    EXPECT_EQ(requestCount(), sent);
}

TEST_F(LoginRegistTest, AStalledServiceEndsIn1001AtTheTimeOut) {
    command("legacy reply drop");
    // A short time-out spares the test the six seconds of the default; TearDown puts that back.
    // The logged path proves the request did arrive, so 1001 stems from the missing reply.
    ZYRLoginRegist::sharedInstance()->setTimeout(0.4);
    EXPECT_EQ(login("pilot@zyr.example", "secret12"), 1001);
    EXPECT_EQ(lastRequest()["path"].toString(), "ios/signin");
}

}  // namespace login_regist_testing
