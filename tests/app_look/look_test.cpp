// GLib's headers use "signals" as a name, which Qt's keywords (from headers before this one
// in a unity build) would replace.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "app/look/look.h"

#include "app/look/fonts.h"
#include "app/look/motion.h"
#include "app/look/style.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>

namespace quillory {
namespace {

// With the desktop's settings (here GSettings' defaults, or none where the schema is not
// installed): animations stay on, the family is one that is installed, and our style draws.
TEST(LookTest, TheDesktopInstallReadsTheDesktopAndSetsTheStyle) {
    const testing::ScopedEnvironment memory("GSETTINGS_BACKEND", "memory");
    Look::install(Look::FontChoice::desktop);
    EXPECT_FALSE(Motion::reduced());
    EXPECT_TRUE(Fonts::isInstalled(Fonts::family())) << Fonts::family().toStdString();
    EXPECT_NE(qobject_cast<Style*>(QApplication::style()), nullptr);
    EXPECT_EQ(QFontInfo(QApplication::font()).pixelSize(), 13);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), Look::palette(Look::appearance()).color(QPalette::Base));
}

// A desktop with larger text: GNOME's interface font one fifth over its usual 11 points and its
// text scaling at 1.25 make every font of ours, and the application's, half as large again.
TEST(LookTest, TheDesktopsTextSizeScalesEveryFont) {
    const testing::ScopedEnvironment memory("GSETTINGS_BACKEND", "memory");
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
    if (!schema) GTEST_SKIP() << "GNOME's interface settings are not installed";
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_set_string(settings, "font-name", "Cantarell 13.2");
    g_settings_set_double(settings, "text-scaling-factor", 1.25);

    Look::install(Look::FontChoice::desktop);
    EXPECT_DOUBLE_EQ(Fonts::scale(), 1.5);
    EXPECT_EQ(Fonts::style(Fonts::TextStyle::body).pixelSize(), 20);  // 19.5
    EXPECT_EQ(Fonts::style(Fonts::TextStyle::largeTitle).pixelSize(), 39);
    EXPECT_EQ(Fonts::system(10).pixelSize(), 15);
    EXPECT_EQ(Fonts::monospaced(12).pixelSize(), 18);
    EXPECT_EQ(QFontInfo(QApplication::font()).pixelSize(), 20);

    // Tests and snapshots draw at scale 1 unless they ask for another.
    Look::install(Look::FontChoice::fixed);
    EXPECT_EQ(Fonts::style(Fonts::TextStyle::body).pixelSize(), 13);
    Look::install(Look::FontChoice::fixed, 1.5);
    EXPECT_EQ(Fonts::style(Fonts::TextStyle::body).pixelSize(), 20);
    EXPECT_EQ(QFontInfo(QApplication::font()).pixelSize(), 20);
    Look::install(Look::FontChoice::fixed);

    g_settings_reset(settings, "font-name");
    g_settings_reset(settings, "text-scaling-factor");
    g_object_unref(settings);
    g_settings_schema_unref(schema);
}

TEST(LookTest, TheFixedInstallReducesMotion) {
    Motion::setReduced(false);
    Look::install(Look::FontChoice::fixed);
    EXPECT_TRUE(Motion::reduced());
    EXPECT_EQ(Fonts::family(), QStringLiteral("Inter"));
    EXPECT_EQ(Motion::duration(150), 0);
}

}  // namespace
}  // namespace quillory
