// The account manager against a community service over TLS: sign-in in its
// steps, the token check, the profile and avatar requests with the service's
// refusals, the saved account, and the secrets kept out of every log.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>

#include "community/account/ZYRAccountManager.h"
#include "community/account/tests/CommunityServiceTest.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/KeyedArchive.h"
#include "fnd/SecureStore.h"

namespace account_manager_service_tests {

using community_service_testing::CommunityServiceTest;
using community_service_testing::pngOf;
using community_service_testing::pngResponse;
using community_service_testing::PostedValues;
using net::testing::TestHandler;
using net::testing::TestRequest;
using net::testing::TestResponse;

constexpr const char* kEmail = "pilot@zyr.example";
constexpr const char* kPassword = "secret12";
// The tests search logs and files for this text, so it must be one that would not turn up there by
// chance.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
// Carries both a username, "sky", and a show_name, "Sky Pilot"; the sign-in test expects the
// second under ZYRProfileKeyUsername.
constexpr const char* kProfileReply =
    R"({"status":0,"status_msg":"ok","username":"sky","email":"pilot@zyr.example","first_name":"Ann",)"
    R"("last_name":"Lee","show_name":"Sky Pilot","country_code":"DE","gender":"male","city":"Munich"})";

// What a block was called with, kept alive for a late call.
template <class Result>
struct Outcome {
    bool done = false, success = false;
    std::optional<fnd::Error> error;
    Result result{};
    // 0 stands for "no error", which lets a table expect a plain refusal and a failed transfer
    // through the same column.
    long long code() const { return error ? error->code : 0; }
};
template <class Result>
using OutcomePtr = std::shared_ptr<Outcome<Result>>;

// Makes an outcome and a block that fills it. Both hold the same shared pointer, so a reply
// landing after the test stopped waiting still writes into live memory. The block also reports a
// second call, which would otherwise overwrite the first result unnoticed.
template <class Result>
std::pair<OutcomePtr<Result>, ZYRAccountBlock<Result>> recorder() {
    auto out = std::make_shared<Outcome<Result>>();
    return {out, [out](bool success, const std::optional<fnd::Error>& error, Result result) {
                EXPECT_FALSE(out->done) << "a block called twice";
                *out = Outcome<Result>{true, success, error, std::move(result)};
            }};
}

std::optional<std::string> storedToken() { return fnd::SecureStore::get(kZYRLoginInfoKey, kZYRLoginInfoTokenKey); }
std::string avatarPath() { return fnd::files::join(fnd::container::documentsPath(), kZYRUserAvatarFileName); }

// Every file of the container but the secure store's, read whole.
std::string containerText() {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fnd::container::home())) {
        // The secure store is where the token belongs, so its file is left out; a secret found in
        // what remains has leaked.
        if (!entry.is_regular_file() || entry.path() == fnd::SecureStore::path()) continue;
        if (auto bytes = fnd::files::readAll(entry.path().string())) all += bytes->toString();
    }
    return all;
}

// Set once from one thread; another (a server thread) waits for it, 5 s at most.
class Latch {
public:
    void set() {
        {
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        // Notified after the lock is released, so the woken thread does not run straight into a
        // held mutex.
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        // The condition covers a set() that came before the wait as well as spurious wakeups.
        // After 5 s the wait ends without a complaint, so a test that went wrong cannot hold a
        // server thread for good.
        changed_.wait_for(lock, std::chrono::seconds(5), [this] { return set_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
};

// A PNG whose header claims 20000 x 20000 pixels: past the decoder's budget.
std::string oversizedPng() {
    auto crc32 = [](const std::string& bytes) {
        // The CRC-32 that PNG asks of each chunk, worked out bit by bit. (0u - (crc & 1u)) is all
        // ones when the lowest bit is set and zero otherwise, so the polynomial is mixed in for
        // set bits alone.
        std::uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            crc ^= b;
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    auto be32 = [](std::uint32_t v) {
        // Most significant byte first, as PNG stores its numbers: 20000 is 0x4E20 and becomes the
        // bytes 00 00 4E 20.
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // The length counts the data alone, while the checksum covers type and data. Both are correct,
    // so a decoder has no damaged chunk to complain about before it looks at the claimed size.
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc32(type + data));
    };
    // Width, height, then 8 bits per channel and colour type 6, which is RGBA: 4 bytes a pixel, so
    // the full picture would take 20000 x 20000 x 4 = 1.6 billion bytes.
    const std::string header = be32(20000) + be32(20000) + std::string{8, 6, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", std::string(64, '\0')) +
           chunk("IEND", "");
}

// Gives the played service a route for each address the account tests call and lets a test change
// the answer to any of them while the server runs. The server gets one fixed handler per route,
// which looks up the current answer in handlers_ under "METHOD /path" at each request. The test
// writes that map while server threads read it, which is why both go through mutex_.
class AccountService : public CommunityServiceTest {
protected:
    void SetUp() override {
        CommunityServiceTest::SetUp();
        avatarPng_ = pngOf(256, 256, ui::Color(1, 0, 0));
        // The media and old avatar routes get no answer below and reply 404 unless a test sets
        // one. Their requests are still recorded, which is what the avatar address test counts.
        for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
                 {"POST", "/api/sign_in"}, {"POST", "/api/sign_up"}, {"GET", "/api/token_info"},
                 {"GET", "/api/profiles/my"}, {"PUT", "/api/profiles/my"}, {"POST", "/api/profiles/my/avatar"},
                 {"GET", "/avatar/x256"}, {"GET", "/media/avatar/x256"}, {"GET", "/old/avatar/x256"}})
            route(method, path);
        // The avatar address ends in "avatar/7"; the manager is expected to keep it up to
        // "avatar/" and to ask for "x256" behind that, which is the route answered below.
        answerJson("POST /api/sign_in", R"({"status":0,"status_msg":"ok","token":")" + std::string(kToken) +
                                             R"(","avatar":")" + service().baseURL() + R"(avatar/7","message":"hi"})");
        answerJson("POST /api/sign_up", R"({"status":0,"status_msg":"ok"})");
        answerJson("GET /api/token_info", R"({"status":0})");
        answerJson("GET /api/profiles/my", kProfileReply);
        answerJson("PUT /api/profiles/my", R"({"status":0,"status_msg":"ok"})");
        answerJson("POST /api/profiles/my/avatar", R"({"status":0,"status_msg":"ok"})");
        // The handler owns a copy of the picture, so a server thread does not read the fixture's
        // member.
        answer("GET /avatar/x256", [png = avatarPng_](const TestRequest&) { return pngResponse(png); });
    }

    // The handler of "METHOD /path" from now on.
    void answer(const std::string& route, TestHandler handler) {
        std::lock_guard<std::mutex> lock(mutex_);
        handlers_[route] = std::move(handler);
    }
    void answerJson(const std::string& route, std::string body, int status = 200) {
        answer(route, [body = std::move(body), status](const TestRequest&) { return TestResponse::json(body, status); });
    }

    // A manager made over a saved token (and the defaults as they stand).
    std::shared_ptr<ZYRAccountManager> signedInManager(const std::string& token = kToken) {
        // Stored before sharedManager() is called, because the manager is to be made with this
        // token already in place.
        fnd::SecureStore::set(kZYRLoginInfoKey, kZYRLoginInfoTokenKey, token);
        return ZYRAccountManager::sharedManager();
    }

    OutcomePtr<std::shared_ptr<ZYRLoginModel>> signIn(ZYRAccountManager& account, const std::string& email = kEmail,
                                                      const std::string& password = kPassword) {
        auto [out, block] = recorder<std::shared_ptr<ZYRLoginModel>>();
        account.vistraneLoginWithEmail(email, password, block);
        // Pumps the main queue, where the block is called. If the time runs out, the failure is
        // recorded and the caller gets an outcome whose `done` is still false. The pointer is
        // captured under a new name because C++17 does not let a lambda capture a structured
        // binding.
        EXPECT_TRUE(waitFor([o = out] { return o->done; }));
        return out;
    }

    std::vector<TestRequest> requestsTo(const std::string& path) {
        std::vector<TestRequest> out;
        for (auto& r : service().requests())
            if (r.path == path) out.push_back(r);
        return out;
    }

    std::string avatarPng_;

private:
    void route(const std::string& method, const std::string& path) {
        auto handler = [this, key = method + " " + path](const TestRequest& request) {
            TestHandler h;
            {
                // The handler is copied under the lock and run after it is released. Some tests
                // use handlers that wait on a Latch; with the lock held, those would block other
                // requests and any call to answer().
                std::lock_guard<std::mutex> lock(mutex_);
                // operator[] makes an empty handler for a route without an answer, and the empty
                // one turns into the 404 below.
                h = handlers_[key];
            }
            return h ? h(request) : TestResponse::text("not here", 404);
        };
        // Knows GET and PUT; any other method is registered as a POST.
        if (method == "GET") service().get(path, handler);
        else if (method == "PUT") service().put(path, handler);
        else service().post(path, handler);
    }

    std::mutex mutex_;
    std::map<std::string, TestHandler> handlers_;
};

// ---------------------------------------------------------------- sign-in and sign-up

TEST_F(AccountService, ASignInReadsTheProfileAndTheAvatarThenKeepsTheAccount) {
    auto account = ZYRAccountManager::sharedManager();
    EXPECT_FALSE(account->isUserLogin());
    PostedValues posted(kZYRAccountManagerNotification);
    // The avatar answers once the profile was taken in: notification 1, then 2.
    auto profileTaken = std::make_shared<Latch>();
    // Observer and server handler each hold the latch by shared pointer, so it lives as long as
    // either may still use it, even if the test returns early.
    auto watch = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRAccountManagerNotification, [profileTaken](const fnd::Notification& n) {
            if (n.objectAs<int>() && *n.objectAs<int>() == ZYRAccountNotifyTypeProfile) profileTaken->set();
        });
    answer("GET /avatar/x256", [png = avatarPng_, profileTaken](const TestRequest&) {
        profileTaken->wait();
        return pngResponse(png);
    });
    // Started before the sign-in so that the request carrying the password falls within the
    // captured text.
    fnd::testing::ConsoleCapture console;

    auto out = signIn(*account);
    ASSERT_TRUE(out->success) << (out->error ? out->error->description() : "refused");
    EXPECT_FALSE(out->error);
    ASSERT_TRUE(out->result);
    EXPECT_EQ(out->result->token, kToken);
    EXPECT_EQ(out->result->message, "hi");
    EXPECT_TRUE(account->isUserLogin());
    EXPECT_EQ(account->token(), kToken);
    // The sign-in's block may be called before the avatar has arrived, so the second notification
    // is waited for on its own.
    ASSERT_TRUE(waitFor([&] { return posted.values().size() >= 2; }));
    EXPECT_EQ(posted.values(), (std::vector<int>{ZYRAccountNotifyTypeProfile, ZYRAccountNotifyTypeAvatar}));

    const auto requests = service().requests();
    // Sign-in, profile and avatar. The last two may reach the server in either order, so the first
    // alone is checked by index and the others are looked up by path.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/sign_in");
    EXPECT_EQ(requests[0].params, (std::multimap<std::string, std::string>{{"email", kEmail}, {"password", kPassword}}));
    const auto profileRead = requestsTo("/api/profiles/my");
    ASSERT_EQ(profileRead.size(), 1u);
    EXPECT_EQ(profileRead[0].method, "GET");
    EXPECT_EQ(profileRead[0].params, (std::multimap<std::string, std::string>{{"token", kToken}}));
    ASSERT_EQ(requestsTo("/avatar/x256").size(), 1u);
    EXPECT_EQ(account->avatar_url(), service().baseURL() + "avatar/");

    // The profile and the avatar are in memory, the account on disk.
    EXPECT_EQ(account->userProfile().getStringValueByIndex(ZYRProfileKeyEmail), kEmail);
    EXPECT_EQ(account->userProfile().getStringValueByIndex(ZYRProfileKeyUsername), "Sky Pilot");
    ASSERT_TRUE(account->avatar());
    EXPECT_EQ(account->avatar()->pixelWidth(), 256);
    EXPECT_EQ(storedToken(), kToken);
    // Writes the defaults out and reads them back, so the checks below see what a new launch would
    // find and not what is merely in memory.
    fnd::UserDefaults::standard().synchronize();
    fnd::UserDefaults::standard().reload();
    const fnd::Dictionary saved = fnd::UserDefaults::standard().dictionaryForKey(kZYRLoginInfoKey);
    // The full list of keys: besides the profile and the avatar address nothing is saved here, in
    // particular no token.
    EXPECT_EQ(saved.keys(), (std::vector<std::string>{kZYRLoginInfoProfileKey, kZYRLoginInfoAvatarUrlKey}));
    EXPECT_EQ(saved[kZYRLoginInfoAvatarUrlKey], fnd::Value(service().baseURL() + "avatar/"));
    auto profile = ZYRProfileModel::unarchive(saved[kZYRLoginInfoProfileKey].data().view());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->getStringValueByIndex(ZYRProfileKeyCity), "Munich");
    auto file = fnd::files::readAll(avatarPath());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->toString().substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    auto image = ui::Image::fromData(*file);
    ASSERT_TRUE(image);
    // The signature shows that the file is a PNG; a red pixel at the centre shows that it is the
    // service's picture.
    EXPECT_EQ(image->pixel(128, 128), ui::Color(1, 0, 0));

    // The next launch finds the same account.
    account->loadLoginInfoFromDisk();
    EXPECT_EQ(account->token(), kToken);
    EXPECT_EQ(account->avatar_url(), service().baseURL() + "avatar/");
    EXPECT_EQ(account->userProfile().getStringValueByIndex(ZYRProfileKeyEmail), kEmail);
    ASSERT_TRUE(account->avatar());

    // A failure names its request with the token masked; no line holds a secret.
    answerJson("GET /api/token_info", "{}", 500);
    bool checked = false;
    account->vistraneCheckTokenValid([&](bool, ZYRTokenStatus, const std::optional<fnd::Error>&) { checked = true; });
    ASSERT_TRUE(waitFor([&] { return checked; }));
    // Flushed before counting, so that lines still on their way are in the captured text.
    fnd::consoleFlush();
    // The token check sends its token in the query, which is the part a failure line shows.
    // Exactly one line with the mask proves that the failure was logged at all, without which the
    // two searches below would prove little.
    EXPECT_EQ(console.linesWith("token=***"), 1) << console.text();
    EXPECT_EQ(console.text().find(kToken), std::string::npos) << console.text();
    EXPECT_EQ(console.text().find(kPassword), std::string::npos) << console.text();
    const std::string everything = containerText();
    EXPECT_EQ(everything.find(kToken), std::string::npos);
    EXPECT_EQ(everything.find(kPassword), std::string::npos);
}

// The service's refusals leave the account as it was: the token held before
// the sign-in stays, nothing is saved and nothing posted.
TEST_F(AccountService, ARefusedSignInKeepsTheHeldToken) {
    auto account = signedInManager("held-token");
    PostedValues posted(kZYRAccountManagerNotification);
    // recordGiven says whether the block receives the sign-in's record, profileReads how many
    // profile reads the case adds. A refused sign-in gives its record and reads no profile; an
    // accepted one that fails later gives no record. The first case shows that status 0 is not
    // enough: the message has to be "ok" in small letters.
    struct Case {
        const char* what;
        std::string signInReply;
        TestResponse profileReply;
        bool recordGiven;
        std::size_t profileReads;
    } cases[] = {
        {"\"OK\" in capitals", R"({"status":0,"status_msg":"OK","token":"new-token"})", TestResponse::json(kProfileReply), true, 0},
        {"a wrong password", R"({"status":305,"status_msg":"wrong password","token":"new-token"})",
         TestResponse::json(kProfileReply), true, 0},
        {"the profile read refused", R"({"status":0,"status_msg":"ok","token":"new-token"})",
         TestResponse::json(R"({"status":1,"status_msg":"refused","email":"other@zyr.example"})"), false, 1},
        {"the profile read failing", R"({"status":0,"status_msg":"ok","token":"new-token"})",
         TestResponse::json(R"({"status":0})", 500), false, 1},
        {"an accepted sign-in without a token", R"({"status":0,"status_msg":"ok"})", TestResponse::json(kProfileReply),
         false, 0},
    };
    // A running total, since the server's list of requests covers the whole test and is not
    // cleared between cases.
    std::size_t reads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answerJson("POST /api/sign_in", c.signInReply);
        answer("GET /api/profiles/my", [reply = c.profileReply](const TestRequest&) { return reply; });
        auto out = signIn(*account);
        EXPECT_FALSE(out->success);
        // No error even in the case where the profile read is answered with 500: the sign-in
        // reports that as a plain failure.
        EXPECT_FALSE(out->error);
        EXPECT_EQ(out->result != nullptr, c.recordGiven);
        // Checked after the transfers have ended, so that a late reply changing the account would
        // be noticed.
        drain();
        reads += c.profileReads;
        EXPECT_EQ(requestsTo("/api/profiles/my").size(), reads);
        EXPECT_EQ(account->token(), "held-token");
        EXPECT_EQ(storedToken(), "held-token");
        EXPECT_FALSE(fnd::UserDefaults::standard().hasKey(kZYRLoginInfoKey));
        // The refused profile reply carries an email address; it must not have been taken in.
        EXPECT_FALSE(account->userProfile().getStringValueByIndex(ZYRProfileKeyEmail));
    }
    ASSERT_TRUE(account->loginModel());
    // The record of the last reply stays readable although no sign-in succeeded; "ok" is the
    // message of the final case, the one without a token.
    EXPECT_EQ(account->loginModel()->status_msg, "ok");
    EXPECT_TRUE(posted.values().empty());
}

// The avatar of a sign-in whose profile read fails is not kept either.
TEST_F(AccountService, AFailedSignInDropsItsAvatar) {
    auto account = ZYRAccountManager::sharedManager();
    PostedValues posted(kZYRAccountManagerNotification);
    answerJson("GET /api/profiles/my", R"({"status":1,"status_msg":"refused"})");
    // Holds the picture back until the sign-in has been reported as failed, so that it cannot
    // arrive while the account might still be accepted.
    auto told = std::make_shared<Latch>();
    answer("GET /avatar/x256", [png = avatarPng_, told](const TestRequest&) {
        told->wait();
        return pngResponse(png);
    });
    auto out = signIn(*account);
    // Released before the checks; drain() below then waits for the transfer to end, whether the
    // picture was delivered or given up.
    told->set();
    EXPECT_FALSE(out->success);
    drain();
    EXPECT_FALSE(account->isUserLogin());
    EXPECT_FALSE(account->avatar());
    EXPECT_EQ(account->avatar_url(), "");
    // Nothing may remain in memory, on disk or in the secure store, and no observer may have heard
    // of the attempt.
    EXPECT_FALSE(fnd::files::exists(avatarPath()));
    EXPECT_FALSE(storedToken());
    EXPECT_TRUE(posted.values().empty());
}

TEST_F(AccountService, TheAvatarAddressOfASignIn) {
    const std::string base = service().baseURL();
    // A saved address gives each rejected one something to fall back to, which makes "kept the
    // old" visible as a value.
    fnd::UserDefaults::standard().setObject(
        kZYRLoginInfoKey, fnd::Value(fnd::Dictionary{{kZYRLoginInfoAvatarUrlKey, fnd::Value(base + "old/avatar/")}}));
    auto account = ZYRAccountManager::sharedManager();
    ASSERT_EQ(account->avatar_url(), base + "old/avatar/");
    // An address is taken when it is an http or https one with an "/avatar/" segment, and it is
    // cut after the first such segment: "media/avatar/7/avatar/9" leaves "media/avatar/". A
    // relative path, another folder, another scheme or a number leaves the held address unchanged.
    struct Case {
        std::string avatar;  // the reply's "avatar" as JSON
        std::string url;
    } cases[] = {
        {R"("avatar/7")", base + "old/avatar/"},  // the segment at the first character
        {"\"" + base + "pictures/7\"", base + "old/avatar/"},
        {R"("ftp://127.0.0.1/avatar/7")", base + "old/avatar/"},
        {"7", base + "old/avatar/"},
        {"\"" + base + "media/avatar/7/avatar/9\"", base + "media/avatar/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.avatar);
        answerJson("POST /api/sign_in",
                   R"({"status":0,"status_msg":"ok","token":"t","avatar":)" + c.avatar + "}");
        // An unusable avatar address does not fail the sign-in itself.
        EXPECT_TRUE(signIn(*account)->success);
        EXPECT_EQ(account->avatar_url(), c.url);
        // Lets this case's download finish before the next sign-in starts, so that each one is
        // counted below.
        drain();
    }
    // The download asks for the address with "x256" appended.
    EXPECT_EQ(requestsTo("/media/avatar/x256").size(), 1u);
    // One for each of the four rejected addresses: the picture is then fetched from the address
    // already held.
    EXPECT_EQ(requestsTo("/old/avatar/x256").size(), 4u);
}

TEST_F(AccountService, SignUpNeverSignsIn) {
    auto account = ZYRAccountManager::sharedManager();
    // The first reply carries a token and must still leave the account signed out. The last has
    // status 200, which looks like an HTTP success but counts as a refusal, because it is not 0.
    struct Case {
        std::string reply;
        bool success;
        int status;
    } cases[] = {
        {R"({"status":0,"status_msg":"ok","token":"t"})", true, 0},
        {R"({"status":306,"status_msg":"taken"})", false, 306},
        {R"({"status":200,"status_msg":"bad address"})", false, 200},
    };
    for (const auto& c : cases) {
        answerJson("POST /api/sign_up", c.reply);
        auto out = std::make_shared<Outcome<std::shared_ptr<ZYRRegisterModel>>>();
        account->vistraneRegisterWithEmail("new@zyr.example", "secret99",
                                           [out](bool s, const std::optional<fnd::Error>& e, std::shared_ptr<ZYRRegisterModel> m) {
                                               *out = {true, s, e, std::move(m)};
                                           });
        ASSERT_TRUE(waitFor([&] { return out->done; }));
        EXPECT_EQ(out->success, c.success) << c.reply;
        // The record is given for refusals too, so that a caller can read the service's status.
        ASSERT_TRUE(out->result);
        EXPECT_EQ(out->result->status, c.status);
        EXPECT_FALSE(account->isUserLogin());
    }
    EXPECT_EQ(service().requestCount(), 3u);
    // The complete set of parameters is compared, so an extra one would fail the test as well.
    EXPECT_EQ(requestsTo("/api/sign_up")[0].params,
              (std::multimap<std::string, std::string>{{"email", "new@zyr.example"}, {"password", "secret99"}}));
}

// Only verified https: a certificate the run does not trust fails with an
// error, and an http base to another machine sends nothing.
TEST_F(AccountService, UntrustedOrPlainServicesFail) {
    auto account = ZYRAccountManager::sharedManager();
    // Takes back the trust that SetUp gave to the test's own certificate; the server goes on
    // running with it.
    net::setCertificateAuthorityFile("");
    auto untrusted = signIn(*account);
    EXPECT_FALSE(untrusted->success);
    EXPECT_EQ(untrusted->code(), net::kErrorFailed);
    // The TLS handshake fails before any HTTP request is sent, so neither email nor password left
    // the client.
    EXPECT_EQ(service().requestCount(), 0u);

    // The base address is read anew for each request, so the same manager picks up the change
    // without being made again.
    fnd::UserDefaults::standard().setString(kZYRCommunityBaseURLKey, "http://community.zyr.example/");
    auto plain = signIn(*account);
    // A code of its own, different from the failed handshake above: the plain http address is
    // turned down because the request is secureOnly.
    EXPECT_EQ(plain->code(), net::kErrorInsecure);
    EXPECT_FALSE(account->isUserLogin());
}

// ---------------------------------------------------------------- the token check

TEST_F(AccountService, WithoutATokenTheCheckAnswersInvalidAtOnce) {
    auto account = ZYRAccountManager::sharedManager();
    PostedValues posted(kZYRAccountManagerNotification);
    std::optional<std::pair<bool, ZYRTokenStatus>> verdict;
    // Without a token there is no task to return, hence the null handle. The block is called
    // before the method returns, which is why the verdict is checked below without pumping the
    // main queue.
    EXPECT_FALSE(account->vistraneCheckTokenValid([&](bool replied, ZYRTokenStatus status, const std::optional<fnd::Error>&) {
        verdict = {replied, status};
    }));
    ASSERT_TRUE(verdict);
    EXPECT_EQ(*verdict, std::make_pair(false, ZYRTokenStatusInvalid));
    // An empty block has to be accepted on this path too.
    EXPECT_FALSE(account->vistraneCheckTokenValid({}));
    drain();
    EXPECT_EQ(service().requestCount(), 0u);
    EXPECT_TRUE(posted.values().empty());
    // The block was told Invalid, yet the status held by the manager does not change, because the
    // service was never asked.
    EXPECT_EQ(account->tokenStatus(), ZYRTokenStatusUnknown);
}

TEST_F(AccountService, TheTokenCheckTable) {
    auto account = signedInManager();
    PostedValues posted(kZYRAccountManagerNotification);
    fnd::testing::ConsoleCapture console;
    // `passed` is what the block receives and `kept` what the manager holds afterwards; `posts` is
    // the running total of notifications. The rows build on one another, so their order matters:
    // the two failing rows keep the Valid left by the row before them. A reply without a status
    // passes Unknown, leaves Invalid held and still posts.
    struct Case {
        const char* what;
        TestResponse reply;
        bool replied;
        ZYRTokenStatus passed, kept;
        std::size_t posts;
    } cases[] = {
        {"valid", TestResponse::json(R"({"status":0})"), true, ZYRTokenStatusValid, ZYRTokenStatusValid, 1},
        {"invalid", TestResponse::json(R"({"status":401})"), true, ZYRTokenStatusInvalid, ZYRTokenStatusInvalid, 2},
        {"no status: kept, 0 passed", TestResponse::json(R"({"other":1})"), true, ZYRTokenStatusUnknown,
         ZYRTokenStatusInvalid, 3},
        {"a text status", TestResponse::json(R"({"status":"0"})"), true, ZYRTokenStatusValid, ZYRTokenStatusValid, 4},
        {"an HTTP error", TestResponse::json(R"({"status":401})", 500), false, ZYRTokenStatusUnknown,
         ZYRTokenStatusValid, 4},
        {"JSON sent as text/html", TestResponse{200, "text/html", R"({"status":401})", {}, false, std::nullopt}, false,
         ZYRTokenStatusUnknown, ZYRTokenStatusValid, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answer("GET /api/token_info", [reply = c.reply](const TestRequest&) { return reply; });
        std::optional<std::pair<bool, ZYRTokenStatus>> verdict;
        std::optional<fnd::Error> error;
        // With a token the check does start a request, so here a handle comes back.
        EXPECT_TRUE(account->vistraneCheckTokenValid([&](bool replied, ZYRTokenStatus status, const std::optional<fnd::Error>& e) {
            verdict = {replied, status};
            error = e;
        }));
        ASSERT_TRUE(waitFor([&] { return verdict.has_value(); }));
        EXPECT_EQ(*verdict, std::make_pair(c.replied, c.passed));
        // An error comes with exactly those rows that count as no reply.
        EXPECT_EQ(error.has_value(), !c.replied);
        EXPECT_EQ(account->tokenStatus(), c.kept);
        EXPECT_EQ(posted.values().size(), c.posts);
    }
    // Six checks, four posts: the HTTP error and the wrong content type notify nobody.
    EXPECT_EQ(posted.values(), std::vector<int>(4, ZYRAccountNotifyTypeTokenStatus));
    const auto checks = requestsTo("/api/token_info");
    ASSERT_EQ(checks.size(), 6u);
    EXPECT_EQ(checks[0].method, "GET");
    EXPECT_EQ(checks[0].param("token"), kToken);
    fnd::consoleFlush();
    EXPECT_EQ(console.text().find(kToken), std::string::npos) << console.text();
    // One masked line for each of the two failing rows; a reply that was understood leaves no
    // failure line.
    EXPECT_EQ(console.linesWith("token=***"), 2) << console.text();
}

// ---------------------------------------------------------------- the profile

TEST_F(AccountService, TwoRefreshesInARowOnlyTheSecondCounts) {
    auto account = signedInManager();
    PostedValues posted(kZYRAccountManagerNotification);
    // Handlers run on the server's threads, possibly two at a time, so the counter is atomic. It
    // also numbers the replies, which tells below whose answer was kept.
    auto count = std::make_shared<std::atomic<int>>(0);
    auto secondCame = std::make_shared<Latch>();
    answer("GET /api/profiles/my", [count, secondCame](const TestRequest&) {
        const int n = ++*count;
        // The first is answered only once the second has come: it is cancelled in flight.
        if (n == 1) secondCame->wait();
        else secondCame->set();
        return TestResponse::json(R"({"city":"reply )" + std::to_string(n) + "\"}");
    });
    account->refreshUserInfo();
    auto first = account->refreshProfileSession();
    ASSERT_TRUE(first);
    // The second refresh must find the first one in flight; without this wait it could replace a
    // request that had not yet left.
    ASSERT_TRUE(service().waitForRequests(1));
    account->refreshUserInfo();
    // A new handle shows that a second request was started and the first was not reused.
    EXPECT_NE(account->refreshProfileSession(), first);
    ASSERT_TRUE(waitFor([&] { return !posted.values().empty(); }));
    drain();
    // Both requests reached the server, yet one notification was posted and the city is that of
    // the second reply.
    EXPECT_EQ(service().requestCount(), 2u);
    EXPECT_EQ(posted.values(), std::vector<int>{ZYRAccountNotifyTypeProfile});
    EXPECT_EQ(account->userProfile().getStringValueByIndex(ZYRProfileKeyCity), "reply 2");

    // A cancelled read reaches its block with -999 and changes nothing.
    auto [out, block] = recorder<std::shared_ptr<const ZYRProfileModel>>();
    auto task = account->vistraneRefreshUserProfile(block);
    ASSERT_TRUE(task);
    // Cancelled before the main queue is pumped again, so no reply can have been delivered in
    // between.
    task->cancel();
    ASSERT_TRUE(waitFor([o = out] { return o->done; }));
    EXPECT_EQ(out->code(), net::kErrorCancelled);
    // Gives a reply that slipped through the time to land; the count of posts below must still be
    // the one from before.
    drain();
    EXPECT_EQ(posted.values().size(), 1u);
}

TEST_F(AccountService, ProfileReadsAndWritesHeedTheServicesStatus) {
    auto account = signedInManager();
    PostedValues posted(kZYRAccountManagerNotification);
    // Sets the service's answer, then reads the profile and waits for the block, so that each call
    // checks one reply on its own.
    auto read = [&](const std::string& reply, int status = 200) {
        answerJson("GET /api/profiles/my", reply, status);
        auto [out, block] = recorder<std::shared_ptr<const ZYRProfileModel>>();
        account->vistraneRefreshUserProfile(block);
        EXPECT_TRUE(waitFor([o = out] { return o->done; }));
        return out;
    };
    auto refused = read(R"({"status":1,"status_msg":"refused","city":"Refused"})");
    EXPECT_FALSE(refused->success);
    // Told apart from a failed transfer: a refusal has neither an error nor a profile.
    EXPECT_FALSE(refused->error);
    EXPECT_FALSE(refused->result);
    EXPECT_FALSE(account->userProfile().getStringValueByIndex(ZYRProfileKeyCity));
    EXPECT_TRUE(posted.values().empty());
    // A profile reply without a status counts as accepted.
    auto noStatus = read(R"({"city":"Berlin","country_code":"DE"})");
    EXPECT_TRUE(noStatus->success);
    ASSERT_TRUE(noStatus->result);
    EXPECT_EQ(noStatus->result->getStringValueByIndex(ZYRProfileKeyCity), "Berlin");
    EXPECT_EQ(posted.values(), std::vector<int>{ZYRAccountNotifyTypeProfile});
    EXPECT_FALSE(fnd::UserDefaults::standard().hasKey(kZYRLoginInfoKey));  // a read does not save

    // Starts from the profile just read, so the write carries the untouched country along with the
    // new city.
    fnd::Dictionary edited = account->userProfile().profileDic();
    edited.set("profile_city", fnd::Value("Munich"));
    edited.set("profile_region", fnd::Value("Europe"));
    const ZYRProfileModel changed(edited);
    auto write = [&](const std::string& reply, int status = 200) {
        answerJson("PUT /api/profiles/my", reply, status);
        auto [out, block] = recorder<std::shared_ptr<const ZYRProfileModel>>();
        account->vistraneSetUserProfile(changed, block);
        EXPECT_TRUE(waitFor([o = out] { return o->done; }));
        return out;
    };
    // Two ways to fail: a refusal inside a 200 reply comes without an error, a 500 with one,
    // although its body says status 0.
    for (const auto& [reply, status] : std::vector<std::pair<std::string, int>>{
             {R"({"status":1,"status_msg":"refused"})", 200}, {R"({"status":0})", 500}}) {
        SCOPED_TRACE(reply);
        auto out = write(reply, status);
        EXPECT_FALSE(out->success);
        EXPECT_EQ(out->error.has_value(), status != 200);
        // The edited profile replaces the held one after the service has accepted it, not before,
        // so the city is still the one last read.
        EXPECT_EQ(account->userProfile().getStringValueByIndex(ZYRProfileKeyCity), "Berlin");
        EXPECT_EQ(posted.values().size(), 1u);
        EXPECT_FALSE(fnd::UserDefaults::standard().hasKey(kZYRLoginInfoKey));
    }
    const auto sent = requestsTo("/api/profiles/my").back();
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.param("token"), kToken);
    // A nested dictionary goes out in brackets: city inside account becomes account[city]. The
    // "profile_" prefix of the local key is not sent.
    EXPECT_EQ(sent.param("account[city]"), "Munich");
    // The country code held locally is sent under the name "country"; the two checks below make
    // sure that neither "country_code" nor the region goes along.
    EXPECT_EQ(sent.param("account[country]"), "DE");
    EXPECT_FALSE(sent.params.count("account[region]"));
    EXPECT_FALSE(sent.params.count("account[country_code]"));

    auto accepted = write(R"({"status":0,"status_msg":"ok"})");
    EXPECT_TRUE(accepted->success);
    EXPECT_EQ(account->userProfile().getStringValueByIndex(ZYRProfileKeyCity), "Munich");
    EXPECT_EQ(posted.values(), std::vector<int>(2, ZYRAccountNotifyTypeProfile));
    // Unlike the read above, an accepted write does save the account, and the saved archive
    // already holds the new city.
    const fnd::Dictionary saved = fnd::UserDefaults::standard().dictionaryForKey(kZYRLoginInfoKey);
    auto profile = ZYRProfileModel::unarchive(saved[kZYRLoginInfoProfileKey].data().view());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->getStringValueByIndex(ZYRProfileKeyCity), "Munich");
}

// ---------------------------------------------------------------- the avatar

TEST_F(AccountService, TheAvatarUploadAsTheServiceParsesIt) {
    auto account = signedInManager();
    PostedValues posted(kZYRAccountManagerNotification);
    auto [none, noneBlock] = recorder<ui::ImagePtr>();
    EXPECT_FALSE(account->vistraneSetUserAvatar(noneBlock));  // no avatar: nothing sent
    // The block is called before the method returns; there is nothing to wait for when no request
    // is sent.
    EXPECT_TRUE(none->done);
    EXPECT_FALSE(none->success);

    // The upload sends the avatar the manager holds, so it has to be set first. The single post
    // expected below also shows that setting it does not notify by itself.
    account->setAvatar(ui::Image::solid(ui::Color(0, 0, 1), ui::Size{256, 256}, 1));
    auto [out, block] = recorder<ui::ImagePtr>();
    EXPECT_TRUE(account->vistraneSetUserAvatar(block));
    ASSERT_TRUE(waitFor([o = out] { return o->done; }));
    EXPECT_TRUE(out->success);
    // The very same image object comes back, not one decoded again from the upload.
    EXPECT_EQ(out->result, account->avatar());
    EXPECT_EQ(posted.values(), std::vector<int>{ZYRAccountNotifyTypeAvatar});
    const auto uploads = requestsTo("/api/profiles/my/avatar");
    ASSERT_EQ(uploads.size(), 1u);
    std::vector<std::string> tokens;
    std::vector<net::testing::TestPart> files;
    // Text fields may be listed among the parts or among the parameters; the fallback below reads
    // the parameters when no part is a text field. Either way, one token field is expected and
    // nothing else.
    for (const auto& part : uploads[0].parts) {
        if (part.fileName.empty()) tokens.push_back(part.name + "=" + part.content);
        else files.push_back(part);
    }
    if (tokens.empty())
        for (const auto& [name, value] : uploads[0].params) tokens.push_back(name + "=" + value);
    EXPECT_EQ(tokens, std::vector<std::string>{std::string("token=") + kToken});
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "avatar");
    EXPECT_EQ(files[0].fileName, "avatar.png");
    EXPECT_EQ(files[0].contentType, "image/png");
    // The uploaded bytes are decoded again, so the test checks the picture the service would see
    // and not just its labels.
    auto sent = ui::Image::fromData(reinterpret_cast<const std::uint8_t*>(files[0].content.data()), files[0].content.size());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->pixelWidth(), 256);
    EXPECT_EQ(sent->pixel(10, 10), ui::Color(0, 0, 1));
    EXPECT_TRUE(fnd::files::exists(avatarPath()));

    // Refused: nothing posted, nothing written.
    fnd::files::remove(avatarPath());
    // The file was removed just above, so if it exists after this refusal, the refused upload has
    // written it.
    answerJson("POST /api/profiles/my/avatar", R"({"status":1,"status_msg":"refused"})");
    auto [refused, refusedBlock] = recorder<ui::ImagePtr>();
    account->vistraneSetUserAvatar(refusedBlock);
    ASSERT_TRUE(waitFor([o = refused] { return o->done; }));
    EXPECT_FALSE(refused->success);
    EXPECT_FALSE(refused->error);
    EXPECT_EQ(posted.values().size(), 1u);
    EXPECT_FALSE(fnd::files::exists(avatarPath()));

    // Without a block the upload still posts and keeps the file.
    answerJson("POST /api/profiles/my/avatar", R"({"status_msg":"ok"})");
    // The reply has no status, which counts as accepted here as well. With no block to wait for,
    // the second notification shows that the upload has ended.
    account->vistraneSetUserAvatar({});
    ASSERT_TRUE(waitFor([&] { return posted.values().size() == 2; }));
    EXPECT_TRUE(fnd::files::exists(avatarPath()));
}

TEST_F(AccountService, AvatarDownloadsThatAreNoPicture) {
    // A saved address is needed for the manager to have somewhere to ask; without one, the refresh
    // starts no request.
    fnd::UserDefaults::standard().setObject(
        kZYRLoginInfoKey,
        fnd::Value(fnd::Dictionary{{kZYRLoginInfoAvatarUrlKey, fnd::Value(service().baseURL() + "avatar/")}}));
    auto account = signedInManager();
    PostedValues posted(kZYRAccountManagerNotification);
    // Code 0 means failed without an error: the bytes arrived but gave no picture. The first row
    // is one byte over the cap, 4194305 bytes, and like the 404 it fails in the transfer, so it
    // carries an error code.
    struct Case {
        const char* what;
        TestResponse reply;
        long long code;
    } cases[] = {
        {"over the cap", pngResponse(std::string(ZYRSessionManager::kMaxReplyBytes + 1, 'x')), net::kErrorTooLarge},
        {"over the pixel budget", pngResponse(oversizedPng()), 0},
        {"not a picture", TestResponse::text("<html>no</html>"), 0},
        {"missing", TestResponse::text("gone", 404), net::kErrorBadStatus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answer("GET /avatar/x256", [reply = c.reply](const TestRequest&) { return reply; });
        auto [out, block] = recorder<ui::ImagePtr>();
        EXPECT_TRUE(account->vistraneRefreshUserAvatar(block));
        ASSERT_TRUE(waitFor([o = out] { return o->done; }));
        EXPECT_FALSE(out->success);
        EXPECT_EQ(out->code(), c.code);
        EXPECT_FALSE(account->avatar());
    }
    EXPECT_TRUE(posted.values().empty());
    EXPECT_FALSE(fnd::files::exists(avatarPath()));

    // A good picture after four bad ones shows that the failures left the manager able to try
    // again.
    answer("GET /avatar/x256", [png = avatarPng_](const TestRequest&) { return pngResponse(png); });
    account->refreshUserAvatar();
    ASSERT_TRUE(waitFor([&] { return !posted.values().empty(); }));
    EXPECT_EQ(posted.values(), std::vector<int>{ZYRAccountNotifyTypeAvatar});
    ASSERT_TRUE(account->avatar());
    EXPECT_TRUE(fnd::files::exists(avatarPath()));
}

// ---------------------------------------------------------------- the saved account

TEST_F(AccountService, LogoutLeavesNothingBehind) {
    auto account = ZYRAccountManager::sharedManager();
    ASSERT_TRUE(signIn(*account)->success);
    // The sign-in may report success before the picture is written. Waiting for the file makes
    // sure that the logout has one to delete.
    ASSERT_TRUE(waitFor([&] { return fnd::files::exists(avatarPath()); }));
    bool checked = false;
    // Brings the held status to Valid; without it, the check after the logout could not tell a
    // kept status from one that was never set.
    account->vistraneCheckTokenValid([&](bool, ZYRTokenStatus, const std::optional<fnd::Error>&) { checked = true; });
    ASSERT_TRUE(waitFor([&] { return checked; }));
    // Made after the sign-in, so its own notifications are not counted and the list shows what the
    // logout posts, which is nothing.
    PostedValues posted(kZYRAccountManagerNotification);

    account->logout();
    EXPECT_FALSE(account->isUserLogin());
    EXPECT_EQ(account->token(), "");
    EXPECT_EQ(account->avatar_url(), "");
    EXPECT_FALSE(account->avatar());
    EXPECT_TRUE(account->userProfile().profileDic().empty());
    EXPECT_TRUE(account->currentloginDic().empty());
    EXPECT_EQ(account->tokenStatus(), ZYRTokenStatusValid);  // kept across sign-out
    EXPECT_FALSE(fnd::UserDefaults::standard().hasKey(kZYRLoginInfoKey));
    EXPECT_FALSE(storedToken());
    EXPECT_FALSE(fnd::files::exists(avatarPath()));
    // Waits for open transfers, so that a late reply bringing the account back would show up as a
    // notification.
    drain();
    EXPECT_TRUE(posted.values().empty());
    account->logout();  // again: a missing file is no error
    EXPECT_FALSE(account->isUserLogin());
}

TEST_F(AccountService, ALegacyTokenMovesIntoTheSecureStore) {
    // The token lies in the user defaults, beside the avatar address, and must be there before the
    // manager is made.
    fnd::UserDefaults::standard().setObject(
        kZYRLoginInfoKey, fnd::Value(fnd::Dictionary{{kZYRLoginInfoTokenKey, fnd::Value("legacy-token")},
                                                     {kZYRLoginInfoAvatarUrlKey, fnd::Value("https://h.example/avatar/")}}));
    auto account = ZYRAccountManager::sharedManager();
    EXPECT_TRUE(account->isUserLogin());
    EXPECT_EQ(account->token(), "legacy-token");
    EXPECT_EQ(storedToken(), "legacy-token");
    EXPECT_EQ(account->avatar_url(), "https://h.example/avatar/");
    // Reads the defaults again from disk, so the check below proves that the token is gone from
    // the file and not just from memory.
    fnd::UserDefaults::standard().reload();
    const fnd::Dictionary saved = fnd::UserDefaults::standard().dictionaryForKey(kZYRLoginInfoKey);
    EXPECT_FALSE(saved.contains(kZYRLoginInfoTokenKey));
    EXPECT_EQ(saved[kZYRLoginInfoAvatarUrlKey], fnd::Value("https://h.example/avatar/"));
    // The address beside it is kept, while the token's text is found in no file but the secure
    // store's.
    EXPECT_EQ(containerText().find("legacy-token"), std::string::npos);
}

TEST_F(AccountService, AFailedSecureStoreWriteIsLoggedWithoutTheToken) {
    // A folder where the store's file would go: every write fails.
    ASSERT_TRUE(fnd::files::createDirectories(fnd::SecureStore::path()));
    fnd::UserDefaults::standard().setObject(
        kZYRLoginInfoKey, fnd::Value(fnd::Dictionary{{kZYRLoginInfoTokenKey, fnd::Value("legacy-token")}}));
    fnd::testing::ConsoleCapture console;
    auto account = ZYRAccountManager::sharedManager();
    EXPECT_EQ(account->token(), "legacy-token");  // held for this run
    fnd::consoleFlush();
    // One line says that the write failed, and the next check makes sure that it does not quote
    // what it failed to write.
    EXPECT_EQ(console.linesWith("could not be written to the secure store"), 1) << console.text();
    EXPECT_EQ(console.text().find("legacy-token"), std::string::npos) << console.text();
    fnd::UserDefaults::standard().reload();
    // Removed from the defaults although the store took nothing, so after this run the token is
    // held nowhere.
    EXPECT_FALSE(fnd::UserDefaults::standard().dictionaryForKey(kZYRLoginInfoKey).contains(kZYRLoginInfoTokenKey));
}

// What the container holds came from outside: anything odd reads as none.
TEST_F(AccountService, StoredValuesThatAreNotAnAccountReadAsNone) {
    auto account = ZYRAccountManager::sharedManager();
    // Begins like a PNG but is none; it serves both as a profile that is no archive and as the
    // avatar file.
    const fnd::Data garbage(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3});
    // Each row pairs an unusable profile with an unusable address. The addresses have a wrong
    // scheme, are not text, are relative or lack a host, and each must read as the empty string.
    struct Case {
        const char* what;
        fnd::Value profile, avatarUrl;
    } cases[] = {
        {"bytes that are no archive", fnd::Value(garbage), fnd::Value("javascript:alert(1)")},
        {"an archive of something else", fnd::Value(fnd::archive::archive({{"other", fnd::Value(1)}})),
         fnd::Value("file:///etc/passwd")},
        {"a profile_dic that is text", fnd::Value(fnd::archive::archive({{"profile_dic", fnd::Value("x")}})),
         fnd::Value(42)},
        {"text in place of data", fnd::Value("profile"), fnd::Value("avatar/")},
        {"an address without a host", fnd::Value(), fnd::Value("https://")},
    };
    // Written once, ahead of the loop, so every case also meets an avatar file that cannot be
    // decoded.
    ASSERT_TRUE(fnd::files::writeAtomically(avatarPath(), garbage.view()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fnd::Dictionary saved{{kZYRLoginInfoAvatarUrlKey, c.avatarUrl}};
        // A null profile stands for a missing one: the key is left out instead of being saved as
        // null.
        if (!c.profile.isNull()) saved.set(kZYRLoginInfoProfileKey, c.profile);
        fnd::UserDefaults::standard().setObject(kZYRLoginInfoKey, fnd::Value(saved));
        // The same manager is loaded again for each row, so a value taken in by mistake would show
        // in that row's checks.
        account->loadLoginInfoFromDisk();
        EXPECT_TRUE(account->userProfile().profileDic().empty());
        EXPECT_EQ(account->avatar_url(), "");
        EXPECT_FALSE(account->avatar());
        // No address was accepted, so there is nothing to download and no task comes back; the
        // empty block is accepted too.
        EXPECT_FALSE(account->vistraneRefreshUserAvatar({}));
    }
}

}  // namespace account_manager_service_tests
