#include "core/capture/page_address.h"

#include <gtest/gtest.h>

using namespace quillory;

TEST(PageAddress, KeepsWebAddressesWithoutTheirUserInfo) {
    struct Case {
        const char* what;
        std::string address;
        std::optional<std::string> kept;
    };
    const Case cases[] = {
        {"https", "https://example.org/a/b?q=1#top", "https://example.org/a/b?q=1#top"},
        {"http without a path", "http://example.org", "http://example.org"},
        {"a scheme in capitals keeps them", "HTTPS://Example.org/A", "HTTPS://Example.org/A"},
        {"a mixed-case scheme", "HtTp://example.org/", "HtTp://example.org/"},
        {"characters beyond ASCII", "https://example.org/straße", "https://example.org/straße"},
        {"user and password", "https://me:secret@example.org/mail", "https://example.org/mail"},
        {"user alone", "http://me@example.org", "http://example.org"},
        {"a password holding @", "https://me:p@ss@example.org:8080/", "https://example.org:8080/"},
        {"@ in the path is not userinfo", "https://example.org/people/@me", "https://example.org/people/@me"},
        {"@ in the query is not userinfo", "https://example.org?to=me:pw@x", "https://example.org?to=me:pw@x"},
        {"@ in the fragment is not userinfo", "https://example.org#me@x", "https://example.org#me@x"},
        {"a local file", "file:///home/me/notes.html", std::nullopt},
        {"a browser's own page", "about:blank", std::nullopt},
        {"a browser's settings", "chrome://settings/", std::nullopt},
        {"script", "javascript:alert(1)", std::nullopt},
        {"data", "data:text/html,<p>hi</p>", std::nullopt},
        {"another scheme", "ftp://example.org/file", std::nullopt},
        {"a scheme that only begins like http", "https+x://example.org", std::nullopt},
        {"no scheme, as an address bar shows it", "example.org/path", std::nullopt},
        {"host and port without a scheme", "127.0.0.1:8765/index.html", std::nullopt},
        {"a name before a port reads as a scheme", "localhost:8080/", std::nullopt},
        {"a scheme must start with a letter", "1http://example.org", std::nullopt},
        {"empty", "", std::nullopt},
        {"a space", "https://exa mple.org/", std::nullopt},
        {"a line break", "https://example.org/\n", std::nullopt},
        {"a control character", std::string("https://example.org/\x01", 21), std::nullopt},
        {"invalid UTF-8", "https://example.org/\xff", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PageAddress::kept(c.address), c.kept) << c.what;
}

TEST(PageAddress, LongAddressesAreCutAtACharacterBoundary) {
    const std::string head = "https://example.org/";
    auto padded = [&head](std::size_t bytes, const std::string& tail) {
        return head + std::string(bytes - head.size(), 'a') + tail;
    };
    struct Case {
        const char* what;
        std::string address;
        std::string kept;
    };
    const Case cases[] = {
        {"exactly at the limit", padded(4096, ""), padded(4096, "")},
        {"one byte over", padded(4096, "b"), padded(4096, "")},
        {"far over", padded(4096, std::string(100000, 'c')), padded(4096, "")},
        {"a two-byte letter across the limit", padded(4095, "é"), padded(4095, "")},
        {"a letter and its accent across the limit", padded(4095, "e\u0301x"), padded(4095, "")},
        {"a flag across the limit", padded(4092, "\U0001F1E9\U0001F1EA"), padded(4092, "")},
        {"the limit counts after the password is gone", "https://me:pw@example.org/" + std::string(4090, 'a'),
         "https://example.org/" + std::string(4076, 'a')},
    };
    for (const auto& c : cases) {
        const auto kept = PageAddress::kept(c.address);
        ASSERT_TRUE(kept.has_value()) << c.what;
        EXPECT_EQ(kept->size(), c.kept.size()) << c.what;
        EXPECT_EQ(*kept, c.kept) << c.what;
    }
}
