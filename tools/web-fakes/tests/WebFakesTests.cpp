/*
 * Tests the fakes from two sides: inside the test process through the fixture, and as a program of
 * its own driven through pipes. In the fixture tests a real HTTPS request goes out through
 * net::send, the fakes' server answers on a thread of its own, and the main run loop is pumped
 * until the result is in. Control lines given to command() change how the fakes answer, and the
 * requests that follow show the change. Steps within a test therefore build on one another, since
 * accounts, tokens, modes and the request log last as long as the fakes object, which is new for
 * each fixture test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "crypto/Md5.h"
#include "fnd/PropertyList.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "net/MultipartForm.h"
#include "ui/Image.h"
#include "webfakes/WebFakes.h"

// posix_spawn takes the child's environment as an argument; the program test hands on its own.
extern char** environ;

namespace webfakes_tests {

// What one request came to, copied out of the callback so that a test can read it after the
// transfer is over.
struct Outcome {
    // Still 0 when the wait ran out before the callback. The error is empty then too, so a check
    // of the error alone does not prove an answer; the status checks do.
    int calls = 0;
    net::Response response;
    std::optional<fnd::Error> error;
    int code() const { return error ? static_cast<int>(error->code) : 0; }
    // Returns a shared empty value when the answer had no JSON, so lookups can be chained without
    // a test for null. The reference into a response lasts only as long as this Outcome; on a
    // temporary, use it within the same expression.
    const fnd::Value& json() const {
        static const fnd::Value none;
        return response.json ? *response.json : none;
    }
};

// Turns the asynchronous send into a blocking call by pumping the main loop until the callback has
// run or realSeconds are over.
Outcome perform(net::Request request, double realSeconds = 10) {
    auto out = std::make_shared<Outcome>();
    // The callback holds its own share of the result: if it runs after the wait was given up, it
    // still writes to live memory.
    net::send(std::move(request), [out](const net::Response& r, const std::optional<fnd::Error>& e) {
        ++out->calls;
        out->response = r;
        out->error = e;
    });
    // The 10 seconds here exceed the 5 that request() sets, so a request that times out ends with
    // its own error before the wait does.
    fnd::testing::pumpMainUntil([&] { return out->calls > 0; }, realSeconds);
    return *out;
}

// The form in which the request log shows passwords and tokens: the first 8 hex digits, which are
// the first 4 bytes of the MD5 digest.
std::string md5Prefix(const std::string& text) {
    return crypto::toHex(crypto::md5(fnd::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))).substr(0, 8);
}

// The encoded bytes as a string, so that a served picture can be compared byte for byte with the
// uploaded one.
std::string pngOf(ui::Color color, int side) {
    const auto png = ui::Image::solid(color, ui::Size(side, side))->pngData();
    return {png.begin(), png.end()};
}

// The JSON after "web-fakes: <what> " of a command's one line.
fnd::Value jsonOf(const std::vector<std::string>& lines, const std::string& what) {
    // A search from the end limited to position 0 matches only at the start of the line, which
    // makes it a "begins with" test.
    const std::string prefix = "web-fakes: " + what + " ";
    if (lines.size() != 1 || lines[0].rfind(prefix, 0) != 0) {
        ADD_FAILURE() << "not one \"" << prefix << "\" line: " << (lines.empty() ? "(none)" : lines[0]);
        return {};
    }
    // Text that does not parse is a test failure but not a stop: the caller gets an empty value,
    // and its own checks go on from there.
    auto value = fnd::json::parse(lines[0].substr(prefix.size()));
    EXPECT_TRUE(value) << lines[0];
    return value ? *value : fnd::Value();
}

// Unlike a plain HTTP test client, this fixture sends through the net layer, so the client's own
// error codes are tested along with the fakes' answers.
class WebFakesTest : public fnd::testing::RealTimeAppTest {
protected:
    // The order matters: the fakes must be up before they can name their base URL and the
    // certificate, and the client must trust that certificate before the first request.
    void SetUp() override {
        RealTimeAppTest::SetUp();
        fakes = std::make_unique<webfakes::WebFakes>(webfakes::Options{folder.path() + "/web-fakes"});
        base = fakes->settings().at("ZYRCommunityBaseURL");
        net::setCertificateAuthorityFile(fakes->certificatePath());
    }
    // Takes things down in reverse: the fakes go first, then the trust in their certificate, which
    // is set outside the fixture and would otherwise reach later tests. The base class comes last
    // because the steps before it still belong to the running app test.
    void TearDown() override {
        fakes.reset();
        net::setCertificateAuthorityFile("");
        // A transfer still active here would outlive its test, so it counts as a failure of that
        // test.
        EXPECT_EQ(net::activeTransferCount(), 0u);
        RealTimeAppTest::TearDown();
    }

    // Pairs travel in the query of a GET and in the form body of other methods. The path has no
    // leading slash because the base already ends in one: base + "api/sign_in".
    net::Request request(const std::string& method, const std::string& path, net::Pairs pairs = {}) {
        net::Request r;
        r.method = method;
        r.url = base + path;
        (method == "GET" ? r.query : r.form) = std::move(pairs);
        // With this set, an answer that is not served as JSON comes back as kErrorBadJson.
        // Requests for pictures switch it off.
        r.expectJson = true;
        r.secureOnly = true;
        r.timeout = 5;
        return r;
    }
    Outcome call(const std::string& method, const std::string& path, net::Pairs pairs = {}) {
        return perform(request(method, path, std::move(pairs)));
    }
    // Gives the new token, or an empty string when the sign-in is refused. It also has a lasting
    // effect: the account becomes the one whose picture avatar/x256 serves.
    std::string signIn(const std::string& email = "pilot@zyr.example", const std::string& password = "secret12") {
        return call("POST", "api/sign_in", {{"email", email}, {"password", password}}).json()["token"].toString();
    }
    // The token goes in as a part of the multipart body, beside the file, and not in the query.
    // attachTo comes after both parts have been added, so the request carries the whole form.
    Outcome uploadAvatar(const std::string& token, const std::string& png) {
        net::Request r = request("POST", "api/profiles/my/avatar");
        net::MultipartForm form;
        form.addField("token", token);
        form.addFile("avatar", "avatar.png", "image/png", fnd::Data::fromString(png));
        form.attachTo(r);
        return perform(std::move(r));
    }
    std::string command(const std::string& line) {
        const auto lines = fakes->command(line);
        return lines.empty() ? std::string() : lines[0];
    }

    // Declared before the fakes, so it is destroyed after them: their files lie in this folder.
    fnd::testing::TempDir folder;
    std::unique_ptr<webfakes::WebFakes> fakes;
    std::string base;
};

// The ready line is how another process learns where the fakes are, so its JSON must agree with
// what the object itself reports.
TEST_F(WebFakesTest, ReadyLineNamesTheBaseAndTheCertificate) {
    EXPECT_EQ(base.rfind("https://127.0.0.1:", 0), 0u) << base;
    EXPECT_EQ(base.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(fakes->certificatePath()));
    const std::string line = fakes->readyLine();
    ASSERT_EQ(line.rfind("web-fakes: ready {", 0), 0u) << line;
    // A reader takes the output line by line; a line break inside the JSON would cut it in two.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const auto ready = fnd::json::parse(line.substr(std::string("web-fakes: ready ").size()));
    ASSERT_TRUE(ready);
    EXPECT_EQ((*ready)["settings"]["ZYRCommunityBaseURL"].string(), base);
    EXPECT_EQ((*ready)["certificate"].string(), fakes->certificatePath());
}

TEST_F(WebFakesTest, SignInAndSignUp) {
    Outcome good = call("POST", "api/sign_in", {{"email", "pilot@zyr.example"}, {"password", "secret12"}});
    ASSERT_FALSE(good.error) << good.error->description();
    EXPECT_EQ(good.response.contentType.rfind("application/json", 0), 0u);
    // The fallback -1 is none of the expected statuses, so a missing or non-numeric field cannot
    // pass for 0.
    EXPECT_EQ(good.json()["status"].toInt(-1), 0);
    EXPECT_EQ(good.json()["status_msg"].string(), "ok");
    const std::string token = good.json()["token"].string();
    // 32 characters, all lowercase hex digits: the two checks together fix the form of a token.
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    EXPECT_EQ(good.json()["avatar"].string(), base + "avatar/1");
    EXPECT_NE(signIn(), token);  // new at each sign-in

    // One sign-in or sign-up with the status expected in the JSON. The refusals are ordinary
    // answers, not transfer errors.
    struct Case {
        std::string path, email, password;
        int status;
    };
    const std::vector<Case> cases = {
        {"api/sign_in", "pilot@zyr.example", "secret13", 305},
        {"api/sign_in", "pilot@zyr.example", "", 305},
        {"api/sign_in", "nobody@zyr.example", "secret12", 305},
        {"api/sign_up", "pilot@zyr.example", "whatever1", 306},
        {"api/sign_up", "no-at-sign", "whatever1", 200},
        {"api/sign_up", "new@zyr.example", "fresh123", 0},
        {"api/sign_up", "new@zyr.example", "fresh123", 306},  // now known
    };
    for (const Case& c : cases) {
        Outcome out = call("POST", c.path, {{"email", c.email}, {"password", c.password}});
        ASSERT_FALSE(out.error) << c.path << " " << c.email;
        EXPECT_EQ(out.json()["status"].toInt(-1), c.status) << c.path << " " << c.email << " " << c.password;
        // Holds in both directions: the message is "ok" with status 0 and something else with any
        // other status in the table.
        EXPECT_EQ(out.json()["status_msg"].string() == "ok", c.status == 0) << c.path << " " << c.email;
        EXPECT_FALSE(out.json()["token"].isString() && c.path == "api/sign_in") << "no token for a refused sign-in";
    }
    // Sign-up does not sign in; the new account signs in with its password.
    Outcome fresh = call("POST", "api/sign_in", {{"email", "new@zyr.example"}, {"password", "fresh123"}});
    EXPECT_EQ(fresh.json()["status"].toInt(-1), 0);
    // The new account has number 2, right after the first one's 1: the refused sign-ups before it
    // used up no number.
    EXPECT_EQ(fresh.json()["avatar"].string(), base + "avatar/2");
}

// Three modes: "issued" accepts the tokens that sign-ins gave out, "invalid" refuses even those,
// and "valid" accepts even made-up ones.
TEST_F(WebFakesTest, TokenCheckAndItsForcedModes) {
    const std::string token = signIn();
    const auto check = [&](const std::string& t) {
        Outcome out = call("GET", "api/token_info", {{"token", t}});
        EXPECT_FALSE(out.error);
        return out.json()["status"].toInt(-1);
    };
    EXPECT_EQ(check(token), 0);
    EXPECT_EQ(check("0123456789abcdef0123456789abcdef"), 401);
    EXPECT_EQ(call("GET", "api/token_info").json()["status"].toInt(-1), 401);

    EXPECT_EQ(command("community token invalid"), "web-fakes: ok community token invalid");
    EXPECT_EQ(check(token), 401);
    EXPECT_EQ(call("GET", "api/profiles/my", {{"token", token}}).json()["status"].toInt(-1), 401);
    EXPECT_EQ(command("community token valid"), "web-fakes: ok community token valid");
    EXPECT_EQ(check(token), 0);
    EXPECT_EQ(check("made-up"), 0);
    // A made-up token belongs to no sign-in, yet the profile must come from some account; here it
    // is the only one there is.
    EXPECT_EQ(call("GET", "api/profiles/my", {{"token", "made-up"}}).json()["email"].string(), "pilot@zyr.example");
    command("community token issued");
    EXPECT_EQ(check("made-up"), 401);
    // The token from the start still counts, so passing through the other modes did not drop the
    // issued tokens.
    EXPECT_EQ(check(token), 0);
}

// Writes are checked twice, in the answer to the PUT and in a later GET, since the first alone
// would not show that the change was kept.
TEST_F(WebFakesTest, ProfileReadsAndWritesTheAccountFields) {
    const std::string token = signIn();
    Outcome read = call("GET", "api/profiles/my", {{"token", token}});
    ASSERT_FALSE(read.error);
    EXPECT_EQ(read.json()["status"].toInt(-1), 0);
    for (const char* field : {"username", "region", "gender", "birthday", "email", "first_name", "last_name", "state",
                              "city", "country_code", "show_name"})
        EXPECT_FALSE(read.json()[field].string().empty()) << field;
    EXPECT_EQ(read.json()["country_code"].string(), "DE");

    // The client's form names: "account[...]", the country code as "country"; unknown names change nothing.
    Outcome write = call("PUT", "api/profiles/my",
                         {{"token", token}, {"account[first_name]", "Kim Lee"}, {"account[country]", "FR"},
                          {"account[gender]", "female"}, {"account[nonsense]", "x"}, {"first_name", "plain"}});
    ASSERT_FALSE(write.error) << write.error->description();
    EXPECT_EQ(write.json()["status"].toInt(-1), 0);
    // "Kim Lee" and not "plain": the bare first_name, sent last, is ignored because it lacks the
    // account[...] wrapping.
    EXPECT_EQ(write.json()["first_name"].string(), "Kim Lee");
    read = call("GET", "api/profiles/my", {{"token", token}});
    EXPECT_EQ(read.json()["first_name"].string(), "Kim Lee");
    EXPECT_EQ(read.json()["country_code"].string(), "FR");
    EXPECT_EQ(read.json()["gender"].string(), "female");
    EXPECT_FALSE(read.json()["nonsense"].isString());

    // The value is the rest of the line, space included, and the answer names the account that was
    // changed.
    EXPECT_EQ(command("community profile city Bad Tölz"), "web-fakes: ok community profile city of pilot@zyr.example");
    EXPECT_EQ(call("GET", "api/profiles/my", {{"token", token}}).json()["city"].string(), "Bad Tölz");
    // Two quotes stand for an empty value; leaving the value out is a bad command, as
    // OddCommandLines shows.
    command("community profile show_name \"\"");
    EXPECT_EQ(call("GET", "api/profiles/my", {{"token", token}}).json()["show_name"].string(), "");

    // Without a valid token: 401, nothing written.
    EXPECT_EQ(call("GET", "api/profiles/my").json()["status"].toInt(-1), 401);
    EXPECT_EQ(call("PUT", "api/profiles/my", {{"token", "bad"}, {"account[city]", "X"}}).json()["status"].toInt(-1), 401);
    EXPECT_EQ(call("GET", "api/profiles/my", {{"token", token}}).json()["city"].string(), "Bad Tölz");
}

TEST_F(WebFakesTest, UploadedAvatarIsTheOneServed) {
    // Before any sign-in: the drawn picture, 256 by 256.
    net::Request get = request("GET", "avatar/x256");
    // The body is a PNG, so the JSON check has to be off. The same request is reused below with
    // other URLs.
    get.expectJson = false;
    Outcome drawn = perform(get);
    ASSERT_FALSE(drawn.error);
    EXPECT_EQ(drawn.response.contentType, "image/png");
    const auto picture = ui::Image::fromData(drawn.response.body);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 256);
    EXPECT_EQ(picture->pixelHeight(), 256);

    const std::string token = signIn();
    const std::string png = pngOf(ui::Color::rgb(200, 30, 40), 16);
    Outcome up = uploadAvatar(token, png);
    ASSERT_FALSE(up.error) << up.error->description();
    EXPECT_EQ(up.json()["status"].toInt(-1), 0);
    // The 16 by 16 upload comes back byte for byte even under x256: it is neither scaled nor
    // encoded again.
    EXPECT_EQ(perform(get).response.body.toString(), png);
    get.url = base + "avatar/1";
    EXPECT_EQ(perform(get).response.body.toString(), png);
    get.url = base + "avatar/99";
    // An unknown account number is a plain HTTP 404, while the refusals of the API below come as a
    // status in the JSON.
    EXPECT_EQ(perform(get).response.status, 404);

    EXPECT_EQ(uploadAvatar("bad", png).json()["status"].toInt(-1), 401);
    // Data that is not a PNG is refused with 1 although the token is good; a bad token gives 401.
    EXPECT_EQ(uploadAvatar(token, "GIF89a not a png").json()["status"].toInt(-1), 1);
    get.url = base + "avatar/x256";
    EXPECT_EQ(perform(get).response.body.toString(), png);  // unchanged by the refused ones

    // The account signed in last is the one shown: a new one without an upload shows the drawing.
    call("POST", "api/sign_up", {{"email", "other@zyr.example"}, {"password", "other123"}});
    // Signing up alone does not change the picture shown; this sign-in does.
    signIn("other@zyr.example", "other123");
    EXPECT_EQ(perform(get).response.body, drawn.response.body);
}

TEST_F(WebFakesTest, RefusedWritesChangeNothing) {
    const std::string token = signIn();
    const std::string png = pngOf(ui::Color::rgb(10, 200, 40), 8);
    EXPECT_EQ(command("community refuse-writes on"), "web-fakes: ok community refuse-writes on");
    // Both writes are done before the loop body first runs, as they fill the list it goes over.
    // The transfer itself succeeds; the refusal is in the JSON.
    for (Outcome out : {call("PUT", "api/profiles/my", {{"token", token}, {"account[city]", "Paris"}}), uploadAvatar(token, png)}) {
        ASSERT_FALSE(out.error);
        EXPECT_EQ(out.json()["status"].toInt(-1), 1);
        EXPECT_EQ(out.json()["status_msg"].string(), "refused");
    }
    // Munich is the city the account starts with.
    EXPECT_EQ(call("GET", "api/profiles/my", {{"token", token}}).json()["city"].string(), "Munich");
    net::Request get = request("GET", "avatar/x256");
    get.expectJson = false;
    EXPECT_NE(perform(get).response.body.toString(), png);
    command("community refuse-writes off");
    EXPECT_EQ(call("PUT", "api/profiles/my", {{"token", token}, {"account[city]", "Paris"}}).json()["status"].toInt(-1), 0);
    EXPECT_EQ(call("GET", "api/profiles/my", {{"token", token}}).json()["city"].string(), "Paris");
}

// A later "fail" for the same path replaces the earlier one, so the modes can follow one another
// without an "off" between them.
TEST_F(WebFakesTest, EachFailureMode) {
    const net::Pairs login{{"email", "pilot@zyr.example"}, {"password", "secret12"}};
    EXPECT_EQ(command("community fail api/sign_in 503"), "web-fakes: ok community fail api/sign_in 503");
    Outcome status = call("POST", "api/sign_in", login);
    EXPECT_EQ(status.code(), net::kErrorBadStatus);
    // The response is kept alongside the error, so the HTTP status can still be read.
    EXPECT_EQ(status.response.status, 503);

    command("community fail api/sign_in html");
    Outcome html = call("POST", "api/sign_in", login);
    EXPECT_EQ(html.code(), net::kErrorBadJson);
    EXPECT_EQ(html.response.contentType, "text/html");
    // The body is still the good JSON answer; only the content type is wrong. This shows that the
    // client goes by the type and does not try the body.
    const auto body = fnd::json::parse(html.response.body.toString());
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["status_msg"].string(), "ok");

    command("community fail api/sign_in delay 0.3");
    const auto start = std::chrono::steady_clock::now();
    Outcome late = call("POST", "api/sign_in", login);
    EXPECT_FALSE(late.error);
    EXPECT_EQ(late.json()["status"].toInt(-1), 0);
    // The delay is in seconds and lies well below the request's timeout of 5, so the answer is
    // late but whole.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    command("community fail api/sign_in drop");
    net::Request dropped = request("POST", "api/sign_in", login);
    // No answer will come, so the test waits for the full timeout; a short one keeps it quick.
    dropped.timeout = 0.4;
    Outcome none = perform(dropped);
    EXPECT_EQ(none.code(), net::kErrorTimedOut);
    EXPECT_EQ(none.response.status, 0);  // not a byte came

    // Other paths answer as before; "off" puts the path back.
    EXPECT_EQ(call("GET", "api/token_info", {{"token", "x"}}).json()["status"].toInt(-1), 401);
    EXPECT_EQ(command("community fail api/sign_in off"), "web-fakes: ok community fail api/sign_in off");
    EXPECT_EQ(call("POST", "api/sign_in", login).json()["status"].toInt(-1), 0);
    // A prefix route takes the failure on one of its paths.
    command("community fail avatar/x256 404");
    net::Request get = request("GET", "avatar/x256");
    get.expectJson = false;
    EXPECT_EQ(perform(get).response.status, 404);
}

// Secrets reach the log by three ways, the query, the form and the multipart parts, and must be
// hashed in each of them.
TEST_F(WebFakesTest, RequestLogHashesSecrets) {
    const std::string token = signIn();
    call("GET", "api/profiles/my", {{"token", token}});
    call("PUT", "api/profiles/my", {{"token", token}, {"account[city]", "Rome"}});
    uploadAvatar(token, pngOf(ui::Color::rgb(1, 2, 3), 4));

    const auto lines = fakes->command("requests");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("secret12"), std::string::npos);
    EXPECT_EQ(lines[0].find(token), std::string::npos);
    const fnd::Value all = jsonOf(lines, "requests");
    // Oldest first: the sign-in, the GET, the PUT and the upload are entries 0 to 3.
    ASSERT_EQ(all.array().size(), 4u);
    // A plain 0 is also a null pointer constant and could be taken for a key; the spelled-out type
    // makes it an index.
    const fnd::Value& in = all[std::size_t{0}];
    EXPECT_EQ(in["service"].string(), "community");
    EXPECT_EQ(in["method"].string(), "POST");
    EXPECT_EQ(in["path"].string(), "api/sign_in");
    EXPECT_EQ(in["form"]["email"].string(), "pilot@zyr.example");
    EXPECT_EQ(in["form"]["password"].string(), md5Prefix("secret12"));
    EXPECT_EQ(all[1]["query"]["token"].string(), md5Prefix(token));
    EXPECT_EQ(all[2]["method"].string(), "PUT");
    EXPECT_EQ(all[2]["form"]["account[city]"].string(), "Rome");
    EXPECT_EQ(all[2]["form"]["token"].string(), md5Prefix(token));
    EXPECT_TRUE(all[2]["query"].dictionary().empty());
    const fnd::Value& parts = all[3]["parts"];
    ASSERT_EQ(parts.array().size(), 2u);
    // The parts are told apart by name, so the test does not depend on their order. For the file
    // the log has its size, not its contents.
    for (const auto& part : parts.array()) {
        if (part["name"].string() == "token") {
            EXPECT_EQ(part["value"].string(), md5Prefix(token));
        } else {
            EXPECT_EQ(part["name"].string(), "avatar");
            EXPECT_EQ(part["file"].string(), "avatar.png");
            EXPECT_EQ(part["type"].string(), "image/png");
            EXPECT_GT(part["bytes"].toInt(), 0);
        }
    }

    // The last two of the four, still oldest first, so entry 0 is the PUT. Reading the log does
    // not empty it.
    const fnd::Value two = jsonOf(fakes->command("requests 2"), "requests");
    ASSERT_EQ(two.array().size(), 2u);
    EXPECT_EQ(two[std::size_t{0}]["method"].string(), "PUT");
    EXPECT_TRUE(jsonOf(fakes->command("requests 0"), "requests").array().empty());
}

// The state is read while several modes are on at once, to show that each is reported under its
// own key.
TEST_F(WebFakesTest, StateShowsAccountsModesAndFailures) {
    command("community account crew@zyr.example hunter22");
    command("community token invalid");
    command("community fail api/sign_up delay 2");
    command("community refuse-writes on");
    const auto lines = fakes->command("state");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("hunter22"), std::string::npos);
    EXPECT_EQ(lines[0].find("secret12"), std::string::npos);
    const fnd::Value community = jsonOf(lines, "state")["community"];
    EXPECT_EQ(community["accounts"]["pilot@zyr.example"]["fields"]["country_code"].string(), "DE");
    EXPECT_EQ(community["accounts"]["crew@zyr.example"]["id"].toInt(), 2);
    // The "account" command makes its account the current one, though nobody signed in to it.
    EXPECT_EQ(community["current"].string(), "crew@zyr.example");
    EXPECT_EQ(community["token"].string(), "invalid");
    EXPECT_EQ(community["failures"]["api/sign_up"].string(), "delay 2");
    EXPECT_TRUE(community["refuseWrites"].toBool());

    // "account" on a known e-mail resets its password.
    command("community token issued");
    command("community account pilot@zyr.example newpass1");
    // An empty token means that the old password is refused. Writes are still being refused at
    // this point, which does not hinder signing in.
    EXPECT_TRUE(signIn("pilot@zyr.example", "secret12").empty());
    EXPECT_FALSE(signIn("pilot@zyr.example", "newpass1").empty());
}

// Odd lines answer with lines of their own, never a crash, and change nothing.
TEST_F(WebFakesTest, OddCommandLines) {
    // The whole state line serves as a snapshot. It is compared once after all the rows, so a row
    // that changes something shows up only at the end.
    const std::string before = fakes->command("state")[0];
    struct Case {
        std::string line, first;  // what the first line answered begins with ("": no lines)
    };
    // Control bytes are answered as "?", while \xff and \xfe pass through unchanged. The numbers
    // probe the limits: 99 and 600 as status, 121 as delay, 1e400 too large for a double, and a
    // count too large for 64 bits; "5OO" has letters for zeros.
    const std::vector<Case> cases = {
        {"", ""},
        {"  \t ", ""},
        {"hello", "web-fakes: unknown command \"hello\""},
        {std::string("\x01\x7f\xff\xfe"), "web-fakes: unknown command \"??\xff\xfe\""},
        {std::string(100000, 'x'), "web-fakes: unknown command \"xxxx"},
        {"community", "web-fakes: bad command"},
        {"community fail", "web-fakes: bad command"},
        {"community fail api/sign_in", "web-fakes: bad command"},
        {"community fail nowhere 500", "web-fakes: bad command \"community fail nowhere 500\": no path nowhere"},
        {"community fail api/sign_in 99", "web-fakes: bad command"},
        {"community fail api/sign_in 600", "web-fakes: bad command"},
        {"community fail api/sign_in 5OO", "web-fakes: bad command"},
        {"community fail api/sign_in delay", "web-fakes: bad command"},
        {"community fail api/sign_in delay -1", "web-fakes: bad command"},
        {"community fail api/sign_in delay nan", "web-fakes: bad command"},
        {"community fail api/sign_in delay 1e400", "web-fakes: bad command"},
        {"community fail api/sign_in delay 121", "web-fakes: bad command"},
        {"community fail api/sign_in drop now", "web-fakes: bad command"},
        {"community fail avatar/ 500", "web-fakes: bad command"},
        {"community token", "web-fakes: bad command"},
        {"community token maybe", "web-fakes: bad command"},
        {"community profile", "web-fakes: bad command"},
        {"community profile nofield x", "web-fakes: bad command"},
        {"community profile city", "web-fakes: bad command"},
        {"community account only@zyr.example", "web-fakes: bad command"},
        {"community refuse-writes", "web-fakes: bad command"},
        {"community refuse-writes yes", "web-fakes: bad command"},
        {"requests -1", "web-fakes: bad command"},
        {"requests x", "web-fakes: bad command"},
        {"requests 99999999999999999999999", "web-fakes: bad command"},
        {"requests 1 2", "web-fakes: unknown command"},
        {"state now", "web-fakes: unknown command"},
        {"help", "web-fakes: commands:"},
    };
    for (const Case& c : cases) {
        const auto lines = fakes->command(c.line);
        if (c.first.empty()) {
            EXPECT_TRUE(lines.empty()) << c.line;
            continue;
        }
        ASSERT_FALSE(lines.empty()) << c.line;
        EXPECT_EQ(lines[0].rfind(c.first, 0), 0u) << lines[0];
        // The line of 100000 characters must be cut in the answer, not echoed whole.
        EXPECT_LE(lines[0].size(), 300u);
        for (const auto& l : lines) {
            EXPECT_EQ(l.rfind("web-fakes: ", 0), 0u) << l;
            EXPECT_EQ(l.find('\n'), std::string::npos);
        }
        // An unknown command is followed by the usage, which takes further lines; a bad one need
        // not be.
        if (c.first.find("unknown") != std::string::npos) {
            EXPECT_GT(lines.size(), 3u) << "with the usage";
        }
    }
    EXPECT_EQ(fakes->command("state")[0], before);
}

// The program: its ready line first, a command answered, gone at the end of its input.
TEST(WebFakesProgramTest, ReadyStateAndEndOfInput) {
    std::error_code ec;
    // On Linux this link names the running test binary. The program is looked for beside it and in
    // the build tree one level up; if both exist, the second is used.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    ASSERT_FALSE(ec);
    std::string path;
    for (const auto& candidate : {exe.parent_path() / "zyr-web-fakes", exe.parent_path().parent_path() / "tools/web-fakes/zyr-web-fakes"})
        if (std::filesystem::exists(candidate, ec)) path = candidate.string();
    ASSERT_FALSE(path.empty()) << "zyr-web-fakes is built beside the tests";

    fnd::testing::TempDir dir;
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting the parent's pipe ends. If it held a copy of
    // in[1], closing ours would never give it the end of input. The dup2 actions make copies
    // without that flag, so its standard input and output stay open.
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string folderArg = dir.path() + "/fakes";
    // argv must be writable char pointers ended by a null; the strings they point into live until
    // the test ends.
    std::vector<char*> argv{path.data(), const_cast<char*>("--folder"), folderArg.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);

    // Outlives a single readLine call: bytes read past the end of one line are the start of the
    // next.
    std::string buffer;
    // Gives the next line without its line break, or an empty string on timeout, end of output or
    // error. The deadline is fixed once, so output that trickles in does not extend it.
    const auto readLine = [&](double seconds) -> std::string {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (const auto end = buffer.find('\n'); end != std::string::npos) {
                std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            pollfd p{out[0], POLLIN, 0};
            // Waits at most for the time left; read then finds something to return and does not
            // block past the deadline.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
            char chunk[4096];
            const ssize_t n = ::read(out[0], chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    };
    const std::string ready = readLine(fnd::testing::scaledBound(5.0));
    EXPECT_EQ(ready.rfind("web-fakes: ready {\"settings\":{", 0), 0u) << ready;
    EXPECT_NE(ready.find("\"ZYRCommunityBaseURL\":\"https://127.0.0.1:"), std::string::npos) << ready;
    EXPECT_NE(ready.find("\"ZYRAcademyConfigURL\":\"http://127.0.0.1:"), std::string::npos) << ready;
    // Shows that the --folder argument took effect: the line names a path inside that folder.
    EXPECT_NE(ready.find(dir.path() + "/fakes/"), std::string::npos) << ready;

    const std::string state = "state\n";
    // So short a line fits the pipe in one write, so a partial write counts as a failure.
    EXPECT_EQ(::write(in[1], state.data(), state.size()), static_cast<ssize_t>(state.size()));
    const std::string answer = readLine(5);
    EXPECT_EQ(answer.rfind("web-fakes: state {\"community\":", 0), 0u) << answer;
    ::close(in[1]);

    // With WNOHANG, waitpid leaves this untouched while the child runs. -1 does not read as a
    // normal exit (its low 7 bits are all set), so a child that never ended goes to the kill
    // below.
    int status = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!WIFEXITED(status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "zyr-web-fakes did not end at the end of its input";
    }
    // After a kill the status holds the signal, so this check fails as well; only an exit of the
    // program's own with code 0 passes.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(out[0]);
}

}  // namespace webfakes_tests
