/*
 * Tests IsSameOrigin, which compares the scheme, host and port of two addresses while ignoring
 * path, query, fragment and letter case. Only http and https addresses with a host are accepted,
 * and a missing port takes the scheme's default, so port 80 matches plain http while port 443 over
 * http never matches https.
 */
#include "url_origin.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kBase = "https://www.velmora.app/";

struct OriginCase {
    const char* url;
    bool same;
};

TEST(IsSameOrigin, ComparesSchemeHostAndPortOnly) {
    // Rows include hosts that only begin or end with the expected one, user information before @,
    // a backslash before @, a non-numeric port, and a port with a leading zero, read as 443.
    const OriginCase cases[] = {
        {"https://www.velmora.app/", true},
        {"https://www.velmora.app", true},
        {"https://www.velmora.app/user/login?next=/#top", true},
        {"https://www.velmora.app#frag", true},
        {"https://www.velmora.app?q=1", true},
        {"HTTPS://WWW.Velmora.APP/Path", true},
        {"https://www.velmora.app:443/", true},
        {"https://www.velmora.app:0443/", true},
        {"https://www.velmora.app:8443/", false},
        {"http://www.velmora.app/", false},
        {"https://velmora.app/", false},
        {"https://www.velmora.app@evil/", false},
        {"https://www.velmora.app.evil/", false},
        {"https://evil/www.velmora.app/", false},
        {"https://evil\\@www.velmora.app/", false},
        {"https://www.velmora.app:x/", false},
        {"https:///", false},
        {"ftp://www.velmora.app/", false},
        {"www.velmora.app/", false},
        {"velmora://download/00", false},
        {"", false},
    };
    // Each row is checked with its arguments both ways round, so the answer must not depend on
    // their order.
    for (const auto& c : cases) {
        EXPECT_EQ(IsSameOrigin(c.url, kBase), c.same) << c.url;
        EXPECT_EQ(IsSameOrigin(kBase, c.url), c.same) << c.url;
    }
}

TEST(IsSameOrigin, FillsInTheDefaultPortOfEachScheme) {
    EXPECT_TRUE(IsSameOrigin("http://127.0.0.1/", "http://127.0.0.1:80/a"));
    EXPECT_TRUE(IsSameOrigin("http://127.0.0.1:8080/x", "http://127.0.0.1:8080/"));
    EXPECT_FALSE(IsSameOrigin("http://127.0.0.1:8080/", "http://127.0.0.1:8081/"));
    EXPECT_FALSE(IsSameOrigin("http://127.0.0.1:443/", "https://127.0.0.1/"));
    // Two empty texts are not the same origin, since neither parses.
    EXPECT_FALSE(IsSameOrigin("", ""));
}

}  // namespace
