/*
 * Compares the masking of secret values in URLs and form bodies, and the decoding of form text,
 * with tables of expected results. URLs, encoded bodies and raw name-value pairs enter through
 * separate functions that apply the same rule to parameter names.
 */
#include <gtest/gtest.h>

#include "net/Http.h"
#include "net/Redaction.h"

TEST(RedactionTest, SecretQueryValuesAreMasked) {
    struct Case {
        const char* url;
        const char* expected;
    };
    // A name is decoded only for the comparison: to%6Ben matches token but is printed as sent. The
    // masked value runs from the first = to the next & or #, so token=a=b=c gives token=***. User
    // information ends at the last @ before the path, which masks s3cr@t whole and leaves /a@b:c
    // alone.
    const Case cases[] = {
        {"https://h/api?token=abc", "https://h/api?token=***"},
        {"https://h/a?access_token=1&x=2", "https://h/a?access_token=***&x=2"},
        {"https://h/a?x=2&refresh_token=r", "https://h/a?x=2&refresh_token=***"},
        {"https://h/a?password=p%26q%3Dr&email=a%40b", "https://h/a?password=***&email=a%40b"},
        {"https://h/a?client_secret=s&code=c&state=z", "https://h/a?client_secret=***&code=***&state=z"},
        {"https://h/a?token=", "https://h/a?token=***"},
        {"https://h/a?token=a=b=c", "https://h/a?token=***"},
        {"https://h/a?to%6Ben=abc", "https://h/a?to%6Ben=***"},  // the name as the server reads it
        {"https://h/a?token=1&token=2", "https://h/a?token=***&token=***"},
        // Exact names only: other cases and longer names pass.
        {"https://h/a?Token=abc&CODE=1&tokens=2&mytoken=3", "https://h/a?Token=abc&CODE=1&tokens=2&mytoken=3"},
        {"https://h/a?zipcode=1&code_version=2", "https://h/a?zipcode=1&code_version=2"},
        {"https://h/a?token", "https://h/a?token"},  // no value
        {"https://h/a?x=token%3Dabc", "https://h/a?x=token%3Dabc"},
        // Fragments: an implicit grant carries its token there.
        {"https://h/cb#access_token=t&token_type=bearer", "https://h/cb#access_token=***&token_type=bearer"},
        {"https://h/a?code=c#top", "https://h/a?code=***#top"},
        {"https://h/a?x=1#/route?token=2&a=b", "https://h/a?x=1#/route?token=***&a=b"},
        // No query.
        {"https://h/api/sign_in", "https://h/api/sign_in"},
        {"https://h/a?", "https://h/a?"},
        {"", ""},
        {"not a url", "not a url"},
        // A password in the user information.
        {"https://pilot:s3cr@t@h/a?token=x", "https://pilot:***@h/a?token=***"},
        {"https://pilot@h/a", "https://pilot@h/a"},
        {"https://h/a@b:c", "https://h/a@b:c"},
    };
    for (const Case& c : cases) EXPECT_EQ(net::redactedURL(c.url), c.expected) << c.url;
}

TEST(RedactionTest, FormBodiesAreMaskedTheSameWay) {
    EXPECT_EQ(net::redactedFormBody("email=a%40b&password=x%26y"), "email=a%40b&password=***");
    EXPECT_EQ(net::redactedFormBody(""), "");
    // These pairs are not encoded yet, so the function encodes what it keeps, turning the brackets
    // into %5B and %5D. The & and = inside the secret value cannot split it.
    EXPECT_EQ(net::redactedForm({{"token", "abc"}, {"account[city]", "Bern"}, {"code", "a&b=c"}}),
              "token=***&account%5Bcity%5D=Bern&code=***");
    EXPECT_TRUE(net::isSecretParameterName("client_secret"));
    EXPECT_FALSE(net::isSecretParameterName("secret"));
}

TEST(FormDecodeTest, BlanksEscapesAndMalformedEscapes) {
    // An escape needs two hex digits; %4 and %zz1 have none to offer and stay as written. Decoding
    // takes one pass: in %2B+ the decoded plus stays a plus, and only the literal one becomes a
    // blank.
    const std::pair<const char*, const char*> cases[] = {
        {"a+b", "a b"},       {"p%26q%3Dr", "p&q=r"}, {"%e2%9c%93", "\xe2\x9c\x93"},
        {"100%", "100%"},     {"%4", "%4"},           {"%zz1", "%zz1"},
        {"%2B+", "+ "},       {"", ""},
    };
    for (const auto& [sent, text] : cases) EXPECT_EQ(net::formDecode(sent), text) << sent;
}
