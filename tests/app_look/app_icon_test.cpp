/*
 * Tests the AppIcon widget and the process-wide AppIcons lookup. The widget draws a rounded
 * placeholder when no entry icon exists. Each application id is looked up only once, and icon
 * values resolve to files or theme icons. An SVG icon with text sized in pixels draws that text
 * without warnings. Tests that install a lookup rely on TearDown clearing it again.
 */
#include "app/look/app_icon.h"

#include "app/look/palette.h"
#include "app/look/snapshot.h"
#include "support/qt_print.h"
#include "support/scratch.h"
#include "support/view_harness.h"

#include <QMap>
#include <QStringList>

#include <fstream>

#include <cstdlib>

namespace quillory {
namespace {

class AppIconTest : public testing::ViewTest {
protected:
    // Clears the lookup after each test, because the installed lambdas capture test locals by
    // reference and must not be called once those locals are gone.
    void TearDown() override { AppIcons::setEntryIconLookup({}); }
};

// Joins the QUILLORY_SOURCE_DIR environment variable, a slash and the relative path, so the test
// reads real resource files from the source tree.
QString sourceFile(const char* relative) {
    return QString::fromLocal8Bit(std::getenv("QUILLORY_SOURCE_DIR")) + QLatin1Char('/') + QLatin1String(relative);
}

TEST_F(AppIconTest, WithoutAnEntryIconTheApplicationGetsItsPlaceholderColour) {
    AppIcon icon(QStringLiteral("com.example.Notes"), QStringLiteral("ab"));
    icon.resize(16, 16);
    const QImage image = Snapshot::render(&icon, 1);
    // At 16x16 the centre pixel (8,8) is filled with the placeholder colour.
    EXPECT_EQ(image.pixelColor(8, 8), Palette::purple());
    // The corners are rounded off.
    EXPECT_NE(image.pixelColor(0, 0), Palette::purple());
    // The tooltip is the second constructor argument, not the application id.
    EXPECT_EQ(icon.toolTip(), QStringLiteral("ab"));
}

// Each application is looked up once per run, a miss included.
TEST_F(AppIconTest, EachApplicationIsLookedUpOnce) {
    // Counts calls per id, so the test can show that results are cached, including the two kinds
    // of miss.
    QMap<QString, int> asked;
    const QString file = sourceFile("resources/symbols/calendar.svg");
    AppIcons::setEntryIconLookup([&](const QString& id) -> std::optional<QString> {
        ++asked[id];
        if (id == QLatin1String("org.example.Calendar")) return file;
        if (id == QLatin1String("org.example.Gone")) return QStringLiteral("/no/such/icon.png");
        return std::nullopt;
    });
    // Three rounds ask for each id three times; an uncached lookup would count 3 per id, but the
    // test demands exactly 1.
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(AppIcons::icon(QStringLiteral("org.example.Calendar")).has_value());
        EXPECT_FALSE(AppIcons::icon(QStringLiteral("org.example.Gone")).has_value());
        EXPECT_FALSE(AppIcons::icon(QStringLiteral("org.example.None")).has_value());
    }
    EXPECT_EQ(asked.value(QStringLiteral("org.example.Calendar")), 1);
    EXPECT_EQ(asked.value(QStringLiteral("org.example.Gone")), 1);
    EXPECT_EQ(asked.value(QStringLiteral("org.example.None")), 1);
}

TEST_F(AppIconTest, IconValuesNameFilesOrThemeIcons) {
    EXPECT_FALSE(AppIcons::fromIconValue(sourceFile("resources/symbols/calendar.svg")).isNull());
    // Each of these yields a null icon: empty, a missing absolute path, a relative path, and an
    // unknown theme name with or without an extension.
    for (const char* value : {"", "/no/such/icon.png", "relative/path.png", "no-such-icon-anywhere-q7", "no-such-icon-anywhere-q7.png"}) {
        EXPECT_TRUE(AppIcons::fromIconValue(QString::fromLatin1(value)).isNull()) << value;
    }
}

// Icons drawn by the SVG renderer may hold text sized in pixels, as xterm's does: the text is
// drawn, and no warning of a size of zero or less is given on the way.
TEST_F(AppIconTest, AnIconWhoseTextIsSizedInPixelsDrawsItsText) {
    testing::TempFolder folder;
    const auto file = folder.path() / "lettered.svg";
    std::ofstream(file) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">)"
                        << R"(<text x="2" y="44" style="font-family:'DejaVu Sans';fill:#ff0000">)"
                        << R"(<tspan x="2" y="44" style="font-size:56px">X</tspan></text>)"
                        << "</svg>";
    // Static so the captureless lambda below can reach it, which it needs to convert to the
    // QtMessageHandler function pointer. It is cleared because it outlives a single run.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg) warnings << text;
    });
    AppIcons::setEntryIconLookup([&](const QString&) { return std::optional(QString::fromStdString(file.string())); });
    AppIcon icon(QStringLiteral("org.example.Lettered"), QStringLiteral("Lettered"));
    icon.resize(32, 32);
    const QImage image = Snapshot::render(&icon, 1);
    // The previous handler is restored right after rendering, so only warnings raised while
    // drawing are collected.
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, QStringList{});
    // Counts strongly red, opaque pixels, since the SVG fills its letter with #ff0000. More than
    // 32 of the 1024 pixels shows the letter was drawn.
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.red() > 200 && c.green() < 80 && c.alpha() > 200) ++red;
    EXPECT_GT(red, 32) << "the letter is drawn";
}

}  // namespace
}  // namespace quillory
