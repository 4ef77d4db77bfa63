// The web fakes beside the application: their ready line read, their
// addresses made this run's defaults (never stored), a stand-in program
// started, waited for and fed lines, and the options refused at start.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/EmulatorProcess.h"
#include "app/ZYRWebFakesProcess.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"

namespace webfakesprocesstests {

// Checks how the application works with its web fakes, from the first line they print to the end
// of their process. The ready line is parsed into ordered settings and a certificate path; the
// settings then become defaults that a stored value overrides. The process tests run small shell
// scripts in place of the fakes, feed them lines and collect what comes back in the fixture's
// `lines` and `end`, pumping the main loop before they judge it. The last test runs the built
// application itself and compares its refusals.
const char* const kPem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";

// Puts the certificate path into the JSON as it is, so a quote or a backslash in it would break
// the line. The scripts below also set the result between single quotes for the shell, which an
// apostrophe in the path would end too early.
std::string readyLine(const std::string& certificate) {
    return "web-fakes: ready {\"settings\":{\"ZYRCommunityBaseURL\":\"https://127.0.0.1:40123/\"},\"certificate\":\"" +
           certificate + "\"}";
}

TEST(WebFakesReadyLine, ReadsTheSettingsAndTheCertificateAndRefusesAnythingElse) {
    const std::string good = readyLine("/c/tmp/web-fakes/certificate.pem");
    std::string error;
    auto ready = ZYRParseWebFakesReadyLine(good, &error);
    ASSERT_TRUE(ready) << error;
    EXPECT_EQ(ready->settings, (std::vector<std::pair<std::string, std::string>>{
                                   {"ZYRCommunityBaseURL", "https://127.0.0.1:40123/"}}));
    EXPECT_EQ(ready->certificate, "/c/tmp/web-fakes/certificate.pem");
    // Two services keep the line's order.
    ready = ZYRParseWebFakesReadyLine(
        R"(web-fakes: ready {"settings":{"ZYRb":"http://127.0.0.1:1/","ZYRa":"https://127.0.0.1:2/x/"},"certificate":"c.pem"})",
        &error);
    ASSERT_TRUE(ready) << error;
    EXPECT_EQ(ready->settings.front().first, "ZYRb");
    EXPECT_EQ(ready->settings.back().second, "https://127.0.0.1:2/x/");

    // Well-formed JSON with an extra `pad` member as long as the limit for the whole line. The
    // text around the padding takes it over 16384, so its length is what gets it refused.
    const std::string padded = R"(web-fakes: ready {"settings":{"ZYRa":"https://127.0.0.1:2/"},"certificate":"c.pem","pad":")" +
                               std::string(kMaxWebFakesReadyLineBytes, 'x') + "\"}";
    struct Case {
        std::string line;
        std::string error;
    };
    // The cases follow the line from its prefix through the JSON, `settings`, `certificate`, names
    // and addresses to its length. An absent member and one of the wrong type give the same
    // message, as a `certificate` of 7 shows. In the raw strings `\n` is a JSON escape, so that
    // address holds a real line break once decoded.
    const Case cases[] = {
        {"web-fakes: cannot listen on 127.0.0.1",
         "the first line is not \"web-fakes: ready {…}\": \"web-fakes: cannot listen on 127.0.0.1\""},
        {"", "the first line is not \"web-fakes: ready {…}\": \"\""},
        {"web-fakes: ready {\"settings\":", "the ready line's JSON is not an object: \"web-fakes: ready {\"settings\":\""},
        {"web-fakes: ready [1]", "the ready line's JSON is not an object: \"web-fakes: ready [1]\""},
        {R"(web-fakes: ready {"certificate":"c.pem"})", "the ready line has no \"settings\" object"},
        {R"(web-fakes: ready {"settings":"https://127.0.0.1:2/","certificate":"c.pem"})",
         "the ready line has no \"settings\" object"},
        {R"(web-fakes: ready {"settings":{},"certificate":"c.pem"})", "the ready line names no settings"},
        {R"(web-fakes: ready {"settings":{"ZYRa":"https://127.0.0.1:2/"}})", "the ready line has no \"certificate\" path"},
        {R"(web-fakes: ready {"settings":{"ZYRa":"https://127.0.0.1:2/"},"certificate":""})",
         "the ready line has no \"certificate\" path"},
        {R"(web-fakes: ready {"settings":{"ZYRa":"https://127.0.0.1:2/"},"certificate":7})",
         "the ready line has no \"certificate\" path"},
        {R"(web-fakes: ready {"settings":{"a b":"https://127.0.0.1:2/"},"certificate":"c.pem"})",
         "the ready line's setting \"a b\" is not a setting's name"},
        {R"(web-fakes: ready {"settings":{"ZYRa":"ftp://127.0.0.1/"},"certificate":"c.pem"})",
         "the ready line's address for ZYRa is not an http(s) address"},
        {R"(web-fakes: ready {"settings":{"ZYRa":"https://127.0.0.1:2/\nx"},"certificate":"c.pem"})",
         "the ready line's address for ZYRa is not an http(s) address"},
        {R"(web-fakes: ready {"settings":{"ZYRa":42},"certificate":"c.pem"})",
         "the ready line's address for ZYRa is not an http(s) address"},
        {padded, "the ready line is longer than 16384 bytes"},
    };
    for (const auto& c : cases) {
        // The string is reused for all cases; emptied first, it cannot pass a message left by the
        // case before.
        error.clear();
        EXPECT_FALSE(ZYRParseWebFakesReadyLine(c.line, &error)) << c.line.substr(0, 80);
        EXPECT_EQ(error, c.error) << c.line.substr(0, 80);
    }
    // A strange first line is quoted, cut.
    EXPECT_FALSE(ZYRParseWebFakesReadyLine(std::string(1000, 'y'), &error));
    EXPECT_EQ(error, "the first line is not \"web-fakes: ready {…}\": \"" + std::string(200, 'y') + "…\"");
}

// The word `web` must stand alone, so `webcam on` is not for the fakes. Blanks around the command
// and a trailing carriage return are dropped, those inside it stay. A bare `web` gives an empty
// command, which a caller must tell apart from `std::nullopt`, the answer for a line that is not
// meant for the fakes.
TEST(WebFakesTypedLines, OnlyWebAndItsCommandGoToTheFakes) {
    struct Case {
        const char* typed;
        std::optional<std::string> command;
    };
    const Case cases[] = {
        {"web state", "state"},
        {"  web   community token valid  \r", "community token valid"},
        {"web\trequests 3", "requests 3"},
        {"web", ""},
        {"web   ", ""},
        {"webcam on", std::nullopt},
        {"state", std::nullopt},
        {"module web off", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ZYRWebFakesCommandOf(c.typed), c.command) << c.typed;
}

TEST(WebFakesCertificate, APemFileIsTrustedAndAnythingElseIsAClearError) {
    fnd::testing::TempDir dir;
    const std::string pem = dir.path() + "/ca.pem", text = dir.path() + "/notes.txt", big = dir.path() + "/big.pem";
    std::ofstream(pem) << kPem;
    std::ofstream(text) << "not a certificate\n";
    // Starts as a PEM file and is then filled with as many line breaks as the limit has bytes. It
    // exceeds the limit by the length of `kPem`, so it is refused for its size although the marker
    // is there.
    std::ofstream(big) << kPem << std::string(kMaxCertificateFileBytes, '\n');
    std::string error;
    EXPECT_TRUE(ZYRCheckCertificateFile(pem, &error)) << error;
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {dir.path() + "/missing.pem", dir.path() + "/missing.pem: cannot be read"},
        {dir.path(), dir.path() + ": not a regular file"},
        {text, text + ": holds no PEM certificate (\"-----BEGIN CERTIFICATE-----\")"},
        {big, big + ": larger than 1048576 bytes, not a certificate file"},
        {"", "no certificate file given"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ZYRCheckCertificateFile(c.path, &error)) << c.path;
        EXPECT_EQ(error, c.error);
    }
}

class WebFakesSettingsTest : public fnd::testing::AppTest {};

// The addresses hold for this run only: the settings file never holds them,
// and a value the pilot stored wins over them.
TEST_F(WebFakesSettingsTest, AddressesAreThisRunsDefaultsAndAStoredValueWins) {
    // Keys of this test's own: registered defaults last as long as the process.
    auto& defaults = fnd::UserDefaults::standard();
    // Registration looks at what is stored, so this value has to be there first.
    defaults.setString("ZYRWebFakesTestStoredURL", "https://records.mine.example/");
    ZYRWebFakesReady ready;
    ready.settings = {{"ZYRWebFakesTestOneURL", "https://127.0.0.1:40123/"},
                      {"ZYRWebFakesTestStoredURL", "https://127.0.0.1:40124/"},
                      {"ZYRWebFakesTestTwoURL", "https://127.0.0.1:40125/"}};
    ready.certificate = "c.pem";
    EXPECT_EQ(ZYRRegisterWebFakesSettings(ready),
              "zyrpilot: web fakes serve ZYRWebFakesTestOneURL (https://127.0.0.1:40123/), ZYRWebFakesTestTwoURL "
              "(https://127.0.0.1:40125/); the stored values of ZYRWebFakesTestStoredURL are kept");
    EXPECT_EQ(defaults.stringForKey("ZYRWebFakesTestOneURL"), "https://127.0.0.1:40123/");
    EXPECT_EQ(defaults.stringForKey("ZYRWebFakesTestStoredURL"), "https://records.mine.example/");
    // A registered default answers `stringForKey` but not `hasKey`, so `hasKey` tells a value the
    // pilot stored from one that holds for this run.
    EXPECT_FALSE(defaults.hasKey("ZYRWebFakesTestOneURL"));
    ASSERT_TRUE(defaults.synchronize());
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fnd::container::preferencesPath())) {
        auto bytes = fnd::files::readAll(entry.path().string());
        ASSERT_TRUE(bytes);
        const std::string text(bytes->begin(), bytes->end());
        EXPECT_EQ(text.find("127.0.0.1"), std::string::npos) << text;
        // Adds 1 for a file that holds the stored address. Without this count the loop would also
        // pass on an empty folder, where nothing was searched.
        files += text.find("records.mine.example") != std::string::npos;
    }
    EXPECT_EQ(files, 1u);  // the stored one is there

    ready.settings = {{"ZYRWebFakesTestStoredURL", "https://127.0.0.1:40124/"}};
    EXPECT_EQ(ZYRRegisterWebFakesSettings(ready),
              "zyrpilot: web fakes serve no setting; the stored values of ZYRWebFakesTestStoredURL are kept");
}

// A stand-in for zyr-web-fakes: a shell script in the test's folder.
class WebFakesProcessTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        folder = home() + "/tmp/web-fakes";
        ASSERT_TRUE(fnd::files::createDirectories(folder));
        certificate = folder + "/certificate.pem";
        std::ofstream(certificate) << kPem;
    }
    // Destroys the process object while the members its handlers write to still live. Members go
    // in reverse order of declaration, so left to the destructor `end`, `lines` and `m` would be
    // gone before `fakes`.
    void TearDown() override {
        fakes.reset();
        RealTimeAppTest::TearDown();
    }
    std::string standIn(const std::string& body) {
        const std::string path = home() + "/stand-in-" + std::to_string(++made) + ".sh";
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }
    bool start(const std::string& body, std::string* error, double wait = 2) {
        ZYRWebFakesProcess::Options o;
        o.path = standIn(body);
        o.folder = folder;
        o.readyWaitSeconds = wait;
        // The view is copied into a string under the lock that `sawLine` also takes, so the list
        // can be searched while lines still arrive.
        o.lineHandler = [this](std::string_view line) {
            std::lock_guard lock(m);
            lines.emplace_back(line);
        };
        o.onEnded = [this](const ZYRWebFakesProcess::End& e) { end = e; };
        fakes = std::make_unique<ZYRWebFakesProcess>(std::move(o));
        return fakes->start(error);
    }
    bool sawLine(const std::string& line) {
        std::lock_guard lock(m);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::string folder, certificate;
    int made = 0;
    std::unique_ptr<ZYRWebFakesProcess> fakes;
    std::mutex m;
    std::vector<std::string> lines;
    std::optional<ZYRWebFakesProcess::End> end;
};

// Started with its folder, ready, fed lines, its lines relayed whole; an
// end of its own is reported, one asked for is not.
TEST_F(WebFakesProcessTest, StartsWithItsFolderWaitsForReadyAndRelaysBothWays) {
    // The script first tests its own arguments and leaves with status 9 if they are not `--folder`
    // and the path. Its first line is then the complaint, so `start` fails and the message shows
    // the arguments. Otherwise it prints the ready line and answers each line it reads until
    // `bye`, which ends it with status 4.
    const std::string body = "[ \"$1\" = --folder ] && [ \"$2\" = '" + folder + "' ] || { echo \"bad arguments $*\"; exit 9; }\n" +
                             "echo '" + readyLine(certificate) + "'\n" +
                             "while read l; do [ \"$l\" = bye ] && exit 4; echo \"web-fakes: got $l\"; done";
    std::string error;
    ASSERT_TRUE(start(body, &error)) << error;
    EXPECT_GT(fakes->pid(), 0);
    EXPECT_EQ(fakes->ready().certificate, certificate);
    ASSERT_EQ(fakes->ready().settings.size(), 1u);
    EXPECT_TRUE(fakes->sendLine("community token invalid"));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return sawLine("web-fakes: got community token invalid"); }));
    // Asked after a later line has arrived, so a relayed ready line would be in the list by now.
    EXPECT_FALSE(sawLine(readyLine(certificate)));  // the ready line is taken, not relayed
    EXPECT_TRUE(fakes->sendLine("bye"));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return end.has_value(); }));
    EXPECT_EQ(*end, (ZYRWebFakesProcess::End{4, 0, false}));
    EXPECT_EQ(ZYRWebFakesProcess::endLine(*end),
              "zyrpilot: the web fakes ended (exit status 4); the application runs on without them");

    // Forgets the first end; otherwise the check after `stop` would see it.
    end.reset();
    // `exec` puts `sleep` in the shell's place under the same process id, so a stop reaches the
    // sleeper and leaves no child behind.
    ASSERT_TRUE(start("echo '" + readyLine(certificate) + "'\nexec sleep 30", &error)) << error;
    fakes->stop();
    // Gives a queued report the chance to arrive before its absence is checked.
    fnd::testing::pumpMain();
    EXPECT_FALSE(end.has_value());
    EXPECT_FALSE(fakes->sendLine("state"));
}

// No ready line in time, a first line of another kind, an end before it,
// a certificate that is not there: a clear reason, the fakes stopped, no end reported.
TEST_F(WebFakesProcessTest, FakesThatAreNotReadyAreStoppedWithTheReason) {
    struct Case {
        std::string body;
        std::string error;
    };
    // Three of the scripts would sleep for 30 s, so `start` itself has to end them; the one with
    // `exit 3` leaves by itself and its status reaches the message. The last prints a well-formed
    // ready line, so its refusal comes from the certificate check that follows the parsing.
    const Case cases[] = {
        {"exec sleep 30", "the web fakes said nothing within 0.3 s"},
        {"echo 'web-fakes: cannot listen'; exec sleep 30",
         "the web fakes did not start: the first line is not \"web-fakes: ready {…}\": \"web-fakes: cannot listen\""},
        {"exit 3", "the web fakes ended before they were ready (exit status 3)"},
        {"echo '" + readyLine(folder + "/gone.pem") + "'; exec sleep 30",
         "the web fakes' certificate " + folder + "/gone.pem: cannot be read"},
    };
    for (const auto& c : cases) {
        const auto before = std::chrono::steady_clock::now();
        std::string error;
        EXPECT_FALSE(start(c.body, &error, 0.3)) << c.body;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(fakes->pid(), -1);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3)) << c.body;  // stopped at once
    }
    fnd::testing::pumpMain();
    EXPECT_FALSE(end.has_value());
    std::string error;
    // Given a path and a folder but no handlers. A program that cannot be run is a failed `start`
    // with a message of its own, not an early end.
    ZYRWebFakesProcess missing({home() + "/none", folder});
    EXPECT_FALSE(missing.start(&error));
    EXPECT_EQ(error, "the web fakes (" + home() + "/none) could not be started");
}

// The application refuses, before anything starts, a certificate it cannot
// trust and a script's web steps without the fakes.
class WebFakesOptionsTest : public fnd::testing::RealTimeAppTest {};

TEST_F(WebFakesOptionsTest, TheApplicationRefusesAnUntrustableCertificateAndWebStepsWithoutFakes) {
    std::error_code ec;
    const std::string app = (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "zyrpilot").string();
    if (!std::filesystem::exists(app)) GTEST_SKIP() << "zyrpilot is not built beside the tests";
    const std::string script = home() + "/web.txt";
    // The command stands on the second line, after a comment line that counts too, hence the `:2:`
    // in the expected message.
    std::ofstream(script) << "# the fakes\nweb state\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    const Case cases[] = {
        {{"--trust-certificate", home() + "/none.pem"},
         "zyrpilot: --trust-certificate: " + home() + "/none.pem: cannot be read"},
        {{"--trust-certificate"}, "zyrpilot: --trust-certificate needs a PEM file"},
        {{"--script", script}, "zyrpilot: " + script + ":2: no web fakes to send to (they run with --web-fakes)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"--headless", "--no-emulator", "--home", home() + "/app"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::vector<std::string> said;
        std::optional<EmulatorProcess::End> ended;
        // Declared after `said` and `ended`, so it is destroyed before the variables its callbacks
        // refer to, also when an assertion leaves the test early.
        EmulatorProcess run({app, arguments, -1, [&](std::string_view line) { said.emplace_back(line); },
                             [&](const EmulatorProcess::End& e) { ended = e; }});
        ASSERT_TRUE(run.start());
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return ended.has_value(); }, 20)) << c.line;
        EXPECT_EQ(ended->exitStatus, 2) << c.line;
        // The whole output must be this one line, so a start that got further and printed more
        // would fail here.
        EXPECT_EQ(said, std::vector<std::string>{c.line});
    }
}

}  // namespace webfakesprocesstests
