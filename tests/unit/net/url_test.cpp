#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/net/url.h"

using namespace engine;

TEST(PercentEncode, KeepsOnlyUnreservedCharacters) {
    struct Case {
        std::string text, encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a+b", "a%2Bb"},
        {"you&me", "you%26me"},
        {"two words", "two%20words"},
        {"k=v", "k%3Dv"},
        {"50%", "50%25"},
        {"a/b?c#d", "a%2Fb%3Fc%23d"},
        {"me+news@mail.example", "me%2Bnews%40mail.example"},
        {"caf\xC3\xA9", "caf%C3%A9"},                        // é as UTF-8
        {"\xE6\x97\xA5\xE6\x9C\xAC", "%E6%97%A5%E6%9C%AC"},  // 日本
        {std::string("nul\0byte", 8), "nul%00byte"},
        {"\r\n", "%0D%0A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PercentEncode(c.text), c.encoded) << c.text;
        EXPECT_EQ(PercentDecode(c.encoded), c.text) << c.encoded;
    }
}

TEST(PercentDecode, RejectsBrokenEscapesAndKeepsPlus) {
    EXPECT_EQ(PercentDecode("a+b"), "a+b");
    EXPECT_EQ(PercentDecode("%2b%2B"), "++");
    for (const char* broken : {"%", "%4", "%G1", "a%2", "%%41"})
        EXPECT_EQ(PercentDecode(broken), std::nullopt) << broken;
}

TEST(BuildUrl, JoinsHostPathAndEncodedQueryInOrder) {
    struct Case {
        std::string host, path;
        QueryParameters query;
        std::string url;
    };
    const Case cases[] = {
        {"https://h.example", "/gdpr/cst.xml", {}, "https://h.example/gdpr/cst.xml"},
        {"https://h.example/", "/a", {}, "https://h.example/a"},
        {"https://h.example//", "a", {}, "https://h.example/a"},
        {"https://h.example", "", {}, "https://h.example/"},
        {"http://h.example:8080",
         "/apps/promo/getPromo.php",
         {{"app", "windshot"}, {"freeVersion", "1"}, {"os", "Android OS 13"}},
         "http://h.example:8080/apps/promo/"
         "getPromo.php?app=windshot&freeVersion=1&os=Android%20OS%2013"},
        {"https://h.example",
         "/subscribe/register.php",
         {{"email", "a+b&c=d@mail.example"}, {"source", "glade_runner"}},
         "https://h.example/subscribe/"
         "register.php?email=a%2Bb%26c%3Dd%40mail.example&source=glade_runner"},
        {"https://h.example", "/s", {{"email", ""}}, "https://h.example/s?email="},
        {"https://h.example",
         "/links/policy.html",
         {{"app", "games.windshot"}},
         "https://h.example/links/policy.html?app=games.windshot"},
        // A host that is not configured gives no address, whatever the path.
        {"", "/gdpr/cst.xml", {{"a", "b"}}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildUrl(c.host, c.path, c.query), c.url) << c.host;
}

TEST(ParseUrl, ReadsTheParts) {
    struct Case {
        std::string url;
        UrlParts parts;
    };
    const Case cases[] = {
        {"https://example.org", {"https", "example.org", 0, "/", ""}},
        {"HTTP://Example.ORG:8080/A/b?X=1#frag", {"http", "example.org", 8080, "/A/b", "X=1"}},
        {"http://127.0.0.1:65535/", {"http", "127.0.0.1", 65535, "/", ""}},
        {"https://[::1]:443/p", {"https", "::1", 443, "/p", ""}},
        {"https://h.example?q=%20", {"https", "h.example", 0, "/", "q=%20"}},
        {"https://h.example.", {"https", "h.example.", 0, "/", ""}},
    };
    for (const Case& c : cases) {
        std::optional<UrlParts> parts = ParseUrl(c.url);
        ASSERT_TRUE(parts) << c.url;
        EXPECT_EQ(*parts, c.parts) << c.url;
        EXPECT_EQ(ParseUrl(ToString(*parts)), parts) << c.url;
    }
}

TEST(ParseUrl, RefusesWhatIsNotAPlainHttpAddress) {
    const char* refused[] = {
        "",
        "example.org",
        "ftp://example.org/",
        "file:///etc/passwd",
        "javascript://alert(1)",
        "https://",
        "https:///path",
        "https://user:secret@example.org/",
        "https://example.org@evil.example/",
        "https://exa mple.org/",
        "https://example.org/a b",
        "https://example.org/\r\nX-Injected: 1",
        "https://example.org/<script>",
        "https://example.org:0/",
        "https://example.org:65536/",
        "https://example.org:/",
        "https://example.org:8a/",
        "https://-bad.example/",
        "https://bad-.example/",
        "https://a..b/",
        "https://ex%41mple.org/",
        "https://example.org/%zz",
        "https://example.org/?q=%4",
        "https://[::1/",
        "https://[::1]x/",
        "https://[not:hex:g]/",
        "https://caf\xC3\xA9.example/",
    };
    for (const char* url : refused)
        EXPECT_EQ(ParseUrl(url), std::nullopt) << url;
}
