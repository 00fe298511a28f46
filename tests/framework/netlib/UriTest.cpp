/*
 * Checks how Uri splits a text into its parts, puts it together again, compares and moves.
 * Uri::parse returns an object in every case, and isValid tells whether the text was accepted; a
 * refused text leaves the parts empty and the port 0. The query parameters are built on the first
 * request and kept in the object, which affects later comparisons.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/netlib/Uri.h"

using netlib::network::Uri;

TEST(Uri, ParsesTheParts)
{
    // One row holds the text and the expected result of each getter. Port 0 means that no port was
    // given, and host keeps the brackets of an IPv6 address while hostName drops them.
    struct Case {
        const char* text;
        bool valid;
        const char* scheme;
        bool secure;
        const char* user;
        const char* password;
        const char* host;
        const char* hostName;
        bool hasAuthority;
        uint16_t port;
        const char* authority;
        const char* path;
        const char* query;
        const char* fragment;
        const char* pathEtc;
    };
    // The scheme is lower-cased but the host keeps its case. The authority is rebuilt from the
    // parsed parts, so "h:00080" becomes "h:80" and "h:" becomes "h".
    const Case cases[] = {
        {"ws://h:8080/chat?x=1#top", true, "ws", false, "", "", "h", "h", true, 8080, "h:8080", "/chat", "x=1", "top",
         "/chat?x=1#top"},
        {"WSS://H/", true, "wss", true, "", "", "H", "H", true, 0, "H", "/", "", "", "/"},
        {"https://example.org", true, "https", true, "", "", "example.org", "example.org", true, 0, "example.org", "",
         "", "", ""},
        {"h:8080", true, "", false, "", "", "h", "h", true, 8080, "h:8080", "", "", "", ""},
        {"ws://[::1]:9000/", true, "ws", false, "", "", "[::1]", "::1", true, 9000, "[::1]:9000", "/", "", "", "/"},
        {"ws://user:pw@h/", true, "ws", false, "user", "pw", "h", "h", true, 0, "user:pw@h", "/", "", "", "/"},
        {"ws://user@h/", true, "ws", false, "user", "", "h", "h", true, 0, "user@h", "/", "", "", "/"},
        {"ws://h:65535/", true, "ws", false, "", "", "h", "h", true, 65535, "h:65535", "/", "", "", "/"},
        {"ws://h:00080/", true, "ws", false, "", "", "h", "h", true, 80, "h:80", "/", "", "", "/"},
        {"ws://h:/", true, "ws", false, "", "", "h", "h", true, 0, "h", "/", "", "", "/"},
        // Ports beyond 16 bits are refused, never wrapped onto another port (70000 would be
        // 4464, 65536 would be none, and the long one 80 in 64 bits).
        {"ws://h:65536/", false, "", false, "", "", "", "", false, 0, "", "", "", "", ""},
        {"ws://h:70000/", false, "", false, "", "", "", "", false, 0, "", "", "", "", ""},
        {"http://host:99999/", false, "", false, "", "", "", "", false, 0, "", "", "", "", ""},
        {"ws://h:18446744073709551696/", false, "", false, "", "", "", "", false, 0, "", "", "", "", ""},
        {"h:70000", false, "", false, "", "", "", "", false, 0, "", "", "", "", ""},
        {"ws://[::1]:65536/", false, "", false, "", "", "", "", false, 0, "", "", "", "", ""},
        {"mailto:a@b.c?subject=x://y", true, "mailto", false, "", "", "", "", false, 0, "", "a@b.c", "subject=x://y",
         "", "a@b.c?subject=x://y"},
        {"", false, "", false, "", "", "", "", false, 0, "", "", "", "", ""},
        {"1ws://h/", false, "", false, "", "", "", "", false, 0, "", "", "", "", ""},
        {"ws://h:x/", false, "", false, "", "", "", "", false, 0, "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Uri u = Uri::parse(c.text);
        EXPECT_EQ(c.valid, u.isValid());
        EXPECT_EQ(c.scheme, u.getScheme());
        EXPECT_EQ(c.secure, u.isSecure());
        EXPECT_EQ(c.user, u.getUserName());
        EXPECT_EQ(c.password, u.getPassword());
        EXPECT_EQ(c.host, u.getHost());
        EXPECT_EQ(c.hostName, u.getHostName());
        EXPECT_EQ(c.hasAuthority, u.hasAuthority());
        EXPECT_EQ(c.port, u.getPort());
        EXPECT_EQ(c.authority, u.getAuthority());
        EXPECT_EQ(c.path, u.getPath());
        EXPECT_EQ(c.query, u.getQuery());
        EXPECT_EQ(c.fragment, u.getFragment());
        EXPECT_EQ(c.pathEtc, u.getPathEtc());
    }
}

TEST(Uri, QueryParameters)
{
    Uri u = Uri::parse("ws://h/?a=1&b=&=3&c");
    using Params = std::vector<std::pair<std::string, std::string>>;
    // The entry "=3" has no name and is left out, while "b=" and a bare "c" are both kept with an
    // empty value.
    EXPECT_EQ((Params{{"a", "1"}, {"b", ""}, {"c", ""}}), u.getQueryParams());
    // Filled once: the list is not built again.
    EXPECT_EQ(3u, u.getQueryParams().size());
    Uri none = Uri::parse("ws://h/");
    EXPECT_TRUE(none.getQueryParams().empty());
}

TEST(Uri, RebuildsAndCompares)
{
    EXPECT_EQ("ws://user:pw@h:81/p?q#f", Uri::parse("WS://user:pw@h:81/p?q#f").toString());
    // Without a password no colon is written after the user name.
    EXPECT_EQ("ws://user@h/", Uri::parse("ws://user@h/").toString());
    // A text without an authority is rebuilt without the two slashes, and the "://" inside the
    // query does not disturb the split.
    EXPECT_EQ("mailto:a@b?r=x://y", Uri::parse("mailto:a@b?r=x://y").toString());
    // Without "://" anywhere the whole text is taken as an authority.
    Uri bare = Uri::parse("mailto:a@b");
    // Read as an authority, the part before the @ is user and password, split at the colon:
    // "mailto" and "a".
    EXPECT_EQ("mailto", bare.getUserName());
    EXPECT_EQ("a", bare.getPassword());
    EXPECT_EQ("b", bare.getHost());
    // The scheme is empty but its separator is still written, so such a text does not come back
    // unchanged.
    EXPECT_EQ("://mailto:a@b", bare.toString());
    EXPECT_EQ("://h:5", Uri::parse("h:5").toString());

    Uri a = Uri::parse("ws://h:1/x?k=v");
    Uri b = Uri::parse("ws://h:1/x?k=v");
    EXPECT_TRUE(a == b);
    // Called only for its side effect: it fills the list inside a, while the one in b stays
    // unfilled.
    a.getQueryParams();
    EXPECT_FALSE(a == b) << "the filled parameter list takes part";

    Uri moved(std::move(a));
    EXPECT_TRUE(moved.isValid());
    // Reading a after the move is intended: a moved-from Uri must equal a default one, with the
    // port and the valid flag reset as well as the strings.
    EXPECT_FALSE(a.isValid());
    EXPECT_EQ(0, a.getPort());
    EXPECT_TRUE(a.getHost().empty());
    EXPECT_TRUE(a == Uri());
    Uri assigned;
    assigned = std::move(moved);
    EXPECT_EQ("h", assigned.getHost());
    // Move assignment must leave its source in the same empty state as the move constructor does.
    EXPECT_TRUE(moved == Uri());
    Uri copy(assigned);
    EXPECT_TRUE(copy == assigned);
    copy.clear();
    EXPECT_TRUE(copy == Uri());
}

TEST(Uri, OverLongInputIsRefused)
{
    std::string path(Uri::kMaxLength - std::string("ws://h/").size(), 'p');
    Uri longest = Uri::parse("ws://h/" + path);
    EXPECT_TRUE(longest.isValid());
    EXPECT_EQ(Uri::kMaxLength, longest.toString().size());

    // One character more than the limit is already refused.
    Uri tooLong = Uri::parse("ws://h/" + path + "p");
    EXPECT_FALSE(tooLong.isValid());
    // Far beyond the limit the matcher is never entered, so the stack is never at risk.
    EXPECT_FALSE(Uri::parse("ws://h/" + std::string(1 << 20, 'q')).isValid());
}
