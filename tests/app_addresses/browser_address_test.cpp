#include "app/model/browser_address.h"

#include "support/app/fakes.h"
#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace quillory;
using quillory::testing::FakePageAddresses;
using quillory::testing::ModelFixture;
using Outcome = PageAddressSource::Outcome;

namespace {

std::optional<QString> ask(BrowserAddress& reader, const QString& bundle, const QString& name, std::int32_t pid = 4242) {
    auto task = reader.address(bundle, name, pid);
    return QCoro::waitFor(task);
}

TEST(BrowserAddress, KeepsOnlyWebAddressesAsTheBrowserGaveThem) {
    struct Case {
        const char* what;
        PageAddressSource::Reply reply;
        std::optional<QString> address;
    };
    const Case cases[] = {
        {"a page", {Outcome::answered, "https://example.org/a?b=1#c"}, "https://example.org/a?b=1#c"},
        {"not normalised", {Outcome::answered, "HTTP://Example.org:80/%7Ea"}, "HTTP://Example.org:80/%7Ea"},
        {"user and password left out", {Outcome::answered, "https://me:secret@example.org/mail"}, "https://example.org/mail"},
        {"a local file", {Outcome::answered, "file:///home/me/page.html"}, std::nullopt},
        {"the browser's own page", {Outcome::answered, "about:newtab"}, std::nullopt},
        {"an address without its scheme", {Outcome::answered, "example.org/a"}, std::nullopt},
        {"no page, a private window or no answer in time", {Outcome::failed, ""}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto source = std::make_shared<FakePageAddresses>();
        source->replies["firefox"] = c.reply;
        BrowserAddress reader(source);
        EXPECT_EQ(ask(reader, "firefox", "Firefox", 31337), c.address) << c.what;
        EXPECT_EQ(source->asked, (std::vector<std::pair<std::string, std::int32_t>>{{"firefox", 31337}})) << c.what;
        EXPECT_TRUE(reader.refusedNames().isEmpty()) << c.what;
    }
}

TEST(BrowserAddress, AnApplicationThatIsNotAKnownBrowserIsNotAsked) {
    auto source = std::make_shared<FakePageAddresses>();
    source->replies["org.gnome.TextEditor"] = {Outcome::answered, "https://example.org/"};
    BrowserAddress reader(source);
    EXPECT_FALSE(reader.knows("org.gnome.TextEditor"));
    EXPECT_TRUE(reader.knows("firefox"));
    EXPECT_EQ(ask(reader, "org.gnome.TextEditor", "Text Editor"), std::nullopt);
    EXPECT_TRUE(source->asked.empty());
}

TEST(BrowserAddress, ARefusalIsRememberedForTheLifeOfTheReader) {
    auto source = std::make_shared<FakePageAddresses>();
    source->browsers = {"firefox", "firefox-esr", "chromium", "brave-browser"};
    source->replies["firefox"] = {Outcome::refused, ""};
    source->replies["chromium"] = {Outcome::refused, ""};
    source->replies["firefox-esr"] = {Outcome::refused, ""};
    source->replies["brave-browser"] = {Outcome::failed, ""};
    BrowserAddress reader(source);

    EXPECT_EQ(ask(reader, "firefox", "Firefox"), std::nullopt);
    EXPECT_EQ(reader.refusedNames(), QStringList{"Firefox"});
    EXPECT_EQ(ask(reader, "chromium", "Chromium"), std::nullopt);
    // Another desktop file with the same name adds no second name.
    EXPECT_EQ(ask(reader, "firefox-esr", "Firefox"), std::nullopt);
    EXPECT_EQ(reader.refusedNames(), (QStringList{"Firefox", "Chromium"}));
    EXPECT_EQ(source->asked.size(), 3u);

    // Asked again: not even the source hears of it, though the browser would answer now.
    source->replies["firefox"] = {Outcome::answered, "https://example.org/"};
    EXPECT_EQ(ask(reader, "firefox", "Firefox"), std::nullopt);
    EXPECT_EQ(source->asked.size(), 3u);

    // A browser that only failed is asked every time and never named.
    EXPECT_EQ(ask(reader, "brave-browser", "Brave"), std::nullopt);
    EXPECT_EQ(ask(reader, "brave-browser", "Brave"), std::nullopt);
    EXPECT_EQ(source->asked.size(), 5u);
    EXPECT_EQ(reader.refusedNames(), (QStringList{"Firefox", "Chromium"}));
}

// A browser that shows nothing may only be starting, or wait for accessibility to be
// switched on: it is named, left alone for a few minutes, then asked again.
TEST(BrowserAddress, ABrowserThatShowsNothingIsAskedAgainAfterAFewMinutes) {
    auto source = std::make_shared<FakePageAddresses>();
    source->replies["firefox"] = {Outcome::withheld, ""};
    source->replies["chromium"] = {Outcome::refused, ""};
    double now = 1000;
    BrowserAddress reader(source, [&now] { return now; });

    EXPECT_EQ(ask(reader, "firefox", "Firefox"), std::nullopt);
    EXPECT_EQ(ask(reader, "chromium", "Chromium"), std::nullopt);
    EXPECT_EQ(reader.refusedNames(), (QStringList{"Firefox", "Chromium"}));
    EXPECT_EQ(source->asked.size(), 2u);

    source->replies["firefox"] = {Outcome::answered, "https://example.org/"};
    source->replies["chromium"] = {Outcome::answered, "https://example.org/"};
    now += BrowserAddress::withheldFor - 1;
    EXPECT_EQ(ask(reader, "firefox", "Firefox"), std::nullopt);
    EXPECT_EQ(source->asked.size(), 2u) << "not asked within the pause";

    now += 1;
    EXPECT_EQ(ask(reader, "firefox", "Firefox"), QString("https://example.org/"));
    EXPECT_EQ(ask(reader, "chromium", "Chromium"), std::nullopt) << "a real refusal holds";
    EXPECT_EQ(source->asked.size(), 3u);
    EXPECT_EQ(ask(reader, "firefox", "Firefox"), QString("https://example.org/"));
    EXPECT_EQ(source->asked.size(), 4u);
}

QCoro::Task<> askHolding(BrowserAddress& reader, std::shared_ptr<int> held) {
    const std::optional<QString> address = co_await reader.address("firefox", "Firefox", 4242);
    if (address) ++*held;
}

// The answer comes after the reader has gone: the asking frames are freed and run no further.
TEST(BrowserAddress, AnAskerWhoseReaderGoesIsFreedWithoutRunningOn) {
    auto source = std::make_shared<FakePageAddresses>();
    source->replies["firefox"] = {Outcome::answered, "https://example.org/"};
    auto held = std::make_shared<int>(0);
    {
        BrowserAddress reader(source);
        auto task = askHolding(reader, held);
        EXPECT_EQ(held.use_count(), 2);
    }
    EXPECT_EQ(held.use_count(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(*held, 0);
    EXPECT_EQ(source->asked.size(), 1u);
}

TEST(BrowserAddress, TheModelShowsTheRefusingBrowsersWhenTheListChanges) {
    ModelFixture fixture;
    fixture.pageAddresses->replies["chromium"] = {Outcome::refused, ""};
    fixture.pageAddresses->replies["firefox"] = {Outcome::answered, "https://example.org/"};
    AppModel& model = fixture.start();
    int published = 0;
    QObject::connect(&model, &AppModel::refusedBrowsersChanged, [&published] { ++published; });

    EXPECT_EQ(ask(model.addresses(), "firefox", "Firefox"), QString("https://example.org/"));
    model.copyRefusedBrowsers();
    EXPECT_EQ(published, 0);

    EXPECT_EQ(ask(model.addresses(), "chromium", "Chromium"), std::nullopt);
    model.copyRefusedBrowsers();
    EXPECT_EQ(model.refusedBrowsers(), QStringList{"Chromium"});
    EXPECT_EQ(published, 1);
    model.copyRefusedBrowsers();
    EXPECT_EQ(published, 1);
}

}  // namespace
