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

TEST(LookTest, TheFixedInstallReducesMotion) {
    Motion::setReduced(false);
    Look::install(Look::FontChoice::fixed);
    EXPECT_TRUE(Motion::reduced());
    EXPECT_EQ(Fonts::family(), QStringLiteral("Inter"));
    EXPECT_EQ(Motion::duration(150), 0);
}

}  // namespace
}  // namespace quillory
