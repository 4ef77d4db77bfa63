// The older account service as the fakes play it: the signature checked with
// the application's own key over the body as sent, the form's exact fields
// and order, the codes, and its commands.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "crypto/Hmac.h"
#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "tools/web-fakes/tests/WebFakesTest.h"

namespace legacy_fakes_tests {

// Posts signed forms to the fakes' older account service and compares the JSON code in each reply.
// The key is read from the bundled ZYRConfig.plist. signedBody joins the encoded fields to an
// HMAC-SHA1 over them, and post sends the result over TLS and pumps the main loop until the answer
// is in. The fixture starts new fakes for each test, so accounts and reply modes set inside a test
// depend on the order of its lines. SetUp must name the fakes' certificate before the first post,
// and the key must have been read before a body is signed.
std::string shippedKey() {
    const auto config = fnd::plist::readFile(fnd::bundle::pathForResource("ZYRConfig", "plist"));
    return config && config->isDictionary() ? (*config)["ZYRLegacyAccountSigningKey"].toString() : std::string();
}

fnd::ByteView bytesOf(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// The body of already encoded values, signed with `key`.
std::string signedBody(const std::string& user, const std::string& password, const std::string& key,
                       bool upperCase = true) {
    // Fixed values make the same arguments give the same body. The nonce holds a percent escape,
    // so a signature taken over decoded text would not match.
    const std::string timestamp = "1433124309", nonce = "x%7Fy";
    // The signed text lists the fields by name (nonce, password, timestamp, user), while the form
    // sends user, password, timestamp, nonce. Both use the values exactly as encoded, so "a%20b"
    // is signed as those five characters.
    const std::string base = "nonce=" + nonce + "&password=" + password + "&timestamp=" + timestamp + "&user=" + user;
    const auto digest = crypto::hmacSha1(bytesOf(key), bytesOf(base));
    std::string hex;
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    for (const auto b : digest) {
        // High half first: the byte 0xA7 gives digits[10] and digits[7], "A7". The 20 bytes of a
        // SHA-1 digest become 40 characters.
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return "user=" + user + "&password=" + password + "&timestamp=" + timestamp + "&nonce=" + nonce +
           "&signature=" + hex;
}

class LegacyFakes : public webfakes_testing::WebFakesTest {
protected:
    void SetUp() override {
        WebFakesTest::SetUp();
        net::setCertificateAuthorityFile(fakes->certificatePath());
        key = shippedKey();
        // shippedKey returns an empty string when the plist is missing or is no dictionary.
        // Stopping here keeps that from showing up later as a row of wrong codes; gtest then skips
        // the test body but still runs TearDown.
        ASSERT_EQ(key.size(), 25u);
    }
    void TearDown() override {
        net::setCertificateAuthorityFile("");
        WebFakesTest::TearDown();
    }
    // The reply's body, or "<failed>".
    std::string post(const std::string& path, const std::string& body,
                     const std::string& type = "application/x-www-form-urlencoded") {
        // The callback shares ownership of the result, so an answer that comes after the wait has
        // given up still writes to live memory.
        auto out = std::make_shared<std::optional<std::string>>();
        net::Request request;
        request.method = "POST";
        request.url = fakes->settings().at("ZYRLegacyAccountURL") + path;
        request.body = fnd::Data::fromString(body);
        request.contentType = type;
        request.timeout = 10;
        net::send(std::move(request), [out](const net::Response& r, const std::optional<fnd::Error>& e) {
            *out = e ? std::string("<failed>") : r.body.toString();
        });
        fnd::testing::pumpMainUntil([&] { return out->has_value(); }, fnd::testing::scaledBound(10.0));
        // An empty optional means the callback never ran in time, which stays distinct from the
        // "<failed>" of a transfer that ended in an error.
        return out->value_or("<no answer>");
    }
    std::string key;
};

TEST_F(LegacyFakes, TheSignatureOverTheBodyAsSentAndTheCodes) {
    ASSERT_EQ(fakes->settings().at("ZYRLegacyAccountURL").rfind("https://127.0.0.1:", 0), 0u);
    const std::string pilot = "pilot%40zyr.example";
    EXPECT_EQ(post("/ios/signin", signedBody(pilot, "secret12", key)), R"({"code":0})");
    EXPECT_EQ(post("/ios/signin", signedBody(pilot, "secret13", key)), R"({"code":4})");
    // An unknown user gets the same code 4 as a wrong password.
    EXPECT_EQ(post("/ios/signin", signedBody("nobody", "secret12", key)), R"({"code":4})");
    // This key also has 25 characters, so its content and not its length brings code 2. The next
    // line signs with the right key but in lower-case hex, and is refused the same way.
    EXPECT_EQ(post("/ios/signin", signedBody(pilot, "secret12", "abcdefghijklmnopqrstuvwxy")), R"({"code":2})");
    EXPECT_EQ(post("/ios/signin", signedBody(pilot, "secret12", key, false)), R"({"code":2})");
    // The name is the one that just signed in, so registering it answers 3 although the password
    // differs.
    EXPECT_EQ(post("/ios/register", signedBody(pilot, "x", key)), R"({"code":3})");
    EXPECT_EQ(post("/ios/register", signedBody("a%20b", "p%26q%3Dr", key)), R"({"code":0})");
    // Signing in works only because the line above registered this pair, so the two must stay in
    // this order. The escaped "&" and "=" in the password must not split the form.
    EXPECT_EQ(post("/ios/signin", signedBody("a%20b", "p%26q%3Dr", key)), R"({"code":0})");
}

TEST_F(LegacyFakes, AFormOfOtherFieldsOrderOrTypeIsRefused) {
    const std::string good = signedBody("pilot%40zyr.example", "secret12", key);
    // A field after the signature, no signature, two fields swapped, and no body. In the third the
    // signature would still match, because the signed text has its own order; only the order of
    // the form is wrong.
    const std::string cases[] = {
        good + "&extra=1",
        good.substr(0, good.find("&signature=")),
        "password=secret12&user=pilot%40zyr.example" + good.substr(good.find("&timestamp=")),
        "",
    };
    for (const auto& body : cases) EXPECT_EQ(post("/ios/signin", body), R"({"code":1})") << body;
    EXPECT_EQ(post("/ios/signin", good, "text/plain"), R"({"code":1})");
}

TEST_F(LegacyFakes, ReplyCommands) {
    const std::string good = signedBody("pilot%40zyr.example", "secret12", key);
    EXPECT_EQ(first("legacy reply code 42"), "web-fakes: ok legacy reply code 42");
    EXPECT_EQ(post("/ios/signin", good), R"({"code":42})");
    EXPECT_EQ(first("legacy reply html"), "web-fakes: ok legacy reply html");
    EXPECT_EQ(post("/ios/signin", good).rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(first("legacy reply off"), "web-fakes: ok legacy reply off");
    // The body is the same one each time, so the three different answers come from the commands
    // alone. A reply mode lasts until the next command, hence the "off" before code 0 is expected.
    EXPECT_EQ(post("/ios/signin", good), R"({"code":0})");
    // A code that is no number, a missing argument, one argument too many and an unknown word.
    for (const std::string bad : {"legacy reply code x", "legacy reply", "legacy reply html 1", "legacy other"})
        EXPECT_EQ(first(bad).rfind("web-fakes: bad command", 0), 0u) << bad;
    const auto state = first("state");
    EXPECT_NE(state.find(R"("legacy":{)"), std::string::npos) << state;
    // The state says that a key is set without printing it.
    EXPECT_NE(state.find(R"("signingKey":"set")"), std::string::npos) << state;
}

}  // namespace legacy_fakes_tests
