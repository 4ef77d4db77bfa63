/*
 * Checks the multipart/form-data encoder in two ways: as text, by comparing the framed body, the
 * boundary and the escaped names with literals, and over HTTP, by attaching a form to a request
 * and reading the parts the local test server parsed. The HTTP test goes through sendAndWait,
 * which turns the asynchronous completion into a plain code. One binary sample serves both the
 * framing test and the sending test.
 */
#include <gtest/gtest.h>

#include <set>

#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "net/MultipartForm.h"
#include "net/testing/HttpTestServer.h"

using net::MultipartForm;
using net::testing::HttpTestServer;
using net::testing::TestRequest;
using net::testing::TestResponse;

namespace multipart_test {

// Sends `request` and pumps the main loop until it ends; the error code or 0.
int sendAndWait(net::Request request) {
    // Starts at 1, so a wait that ends without a completion is not taken for the success value 0.
    int code = 1;
    bool done = false;
    net::send(std::move(request), [&](const net::Response&, const std::optional<fnd::Error>& e) {
        code = e ? static_cast<int>(e->code) : 0;
        done = true;
    });
    fnd::testing::pumpMainUntil([&] { return done; }, 10);
    return code;
}

// An explicit length is passed because the literal holds NUL bytes, where construction from a bare
// literal would stop. The dashes and line breaks resemble a delimiter line, so a parser that split
// on less than the full boundary would cut the value.
const std::string kBinary("\x89PNG\r\n\x1a\n\0\0--\r\n--x\r\n\r\n\xff", 21);

}  // namespace multipart_test

TEST(MultipartFormTest, BodyIsFramedWithCrlfUnderTheBoundary) {
    MultipartForm form;
    form.addField("token", "abc def");
    form.addFile("avatar", "avatar.png", "image/png", fnd::Data::fromString(multipart_test::kBinary));
    // The boundary is random, so the expected text is built around the one this form reports.
    const std::string b = form.boundary();
    const std::string expected = "--" + b + "\r\n" +
                                 "Content-Disposition: form-data; name=\"token\"\r\n\r\n"
                                 "abc def\r\n"
                                 "--" + b + "\r\n" +
                                 "Content-Disposition: form-data; name=\"avatar\"; filename=\"avatar.png\"\r\n"
                                 "Content-Type: image/png\r\n\r\n" +
                                 multipart_test::kBinary + "\r\n" +
                                 "--" + b + "--\r\n";
    EXPECT_EQ(form.body().toString(), expected);
    EXPECT_EQ(form.contentType(), "multipart/form-data; boundary=" + b);
}

TEST(MultipartFormTest, BoundaryIsSixteenFreshRandomBytesInHex) {
    std::set<std::string> seen;
    std::set<char> digits;
    for (int i = 0; i < 64; ++i) {
        MultipartForm form;
        const std::string& b = form.boundary();
        ASSERT_EQ(b.size(), 32u);
        EXPECT_EQ(b.find_first_not_of("0123456789abcdef"), std::string::npos) << b;
        seen.insert(b);
        digits.insert(b.begin(), b.end());
    }
    EXPECT_EQ(seen.size(), 64u);    // no two alike
    // The chance that one given digit is missing is (15/16)^2048, about 10^-57, so this does not
    // fail by luck.
    EXPECT_EQ(digits.size(), 16u);  // 2048 digits use every one
}

TEST(MultipartFormTest, NamesAreQuotedWithLineBreaksAndQuotesEscaped) {
    EXPECT_EQ(MultipartForm::quoted("avatar.png"), "\"avatar.png\"");
    // The quote becomes %22, CR %0D and LF %0A, so a name can neither close its quotes nor start a
    // new header line.
    EXPECT_EQ(MultipartForm::quoted("a\"b\r\nc"), "\"a%22b%0D%0Ac\"");
    EXPECT_EQ(MultipartForm::quoted("snapshot été.png"), "\"snapshot été.png\"");  // UTF-8 as it is
    EXPECT_EQ(MultipartForm::quoted(""), "\"\"");

    MultipartForm form;
    // In the type, CR and LF each become a blank instead of an escape, hence the two blanks
    // expected below. The empty type of the next file falls back to application/octet-stream.
    form.addFile("f", "x\"\r\nContent-Type: text/html\r\n\r\nboo", "image/png\r\nX-Forged: 1", fnd::Data::fromString("z"));
    form.addFile("g", "g.bin", "", fnd::Data::fromString("y"));
    const std::string body = form.body().toString();
    EXPECT_NE(body.find("filename=\"x%22%0D%0AContent-Type: text/html%0D%0A%0D%0Aboo\"\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("Content-Type: image/png  X-Forged: 1\r\n"), std::string::npos) << body;  // one header line
    EXPECT_NE(body.find("Content-Type: application/octet-stream\r\n"), std::string::npos) << body;
}

class MultipartFormSendTest : public fnd::testing::RealTimeAppTest {
protected:
    HttpTestServer server;
};

TEST_F(MultipartFormSendTest, TheServerParsesWhatIsSent) {
    server.post("/upload", [](const TestRequest&) { return TestResponse::json("{}"); });
    MultipartForm form;
    form.addField("token", "t0k\r\nen");
    form.addFile("avatar", "avatar.png", "image/png", fnd::Data::fromString(multipart_test::kBinary));
    form.addFile("say \"hi\"", "a\"b.txt", "text/plain", fnd::Data{});

    net::Request request;
    request.method = "POST";
    request.url = server.url("upload");
    request.form = {{"ignored", "1"}};  // the multipart body takes the form's place
    // The lower-case content type must give way to the form's own, which carries the boundary the
    // server needs to split the body. The unrelated header must survive.
    request.headers = {{"content-type", "text/plain"}, {"X-Kept", "1"}};
    form.attachTo(request);
    ASSERT_EQ(multipart_test::sendAndWait(request), 0);

    ASSERT_EQ(server.requestCount(), 1u);
    const TestRequest got = server.requests().front();
    EXPECT_EQ(got.header("Content-Type"), form.contentType());
    EXPECT_EQ(got.header("X-Kept"), "1");
    // Ordered this way, token comes last although it was added first.
    ASSERT_EQ(got.parts.size(), 3u);  // by name
    EXPECT_EQ(got.parts[0].name, "avatar");
    EXPECT_EQ(got.parts[0].fileName, "avatar.png");
    EXPECT_EQ(got.parts[0].contentType, "image/png");
    EXPECT_EQ(got.parts[0].content, multipart_test::kBinary);
    // The test server hands out names as they stand on the wire, so the escapes are still visible.
    EXPECT_EQ(got.parts[1].name, "say %22hi%22");
    EXPECT_EQ(got.parts[1].fileName, "a%22b.txt");
    EXPECT_EQ(got.parts[1].content, "");
    EXPECT_EQ(got.parts[2].name, "token");
    EXPECT_EQ(got.parts[2].fileName, "");
    EXPECT_EQ(got.parts[2].content, "t0k\r\nen");
    EXPECT_EQ(got.param("ignored"), "");
}
