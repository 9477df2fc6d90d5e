// The windows at a larger text scale: every text grows by the scale (once), the main window's
// smallest size follows what the text needs and still fits a 1600 by 1000 pixel screen,
// nothing in it is squeezed below what it needs, and the main window at its smallest, the
// enlarged screenshot and the settings are drawn for a person to look at.
#include "app/look/look.h"
#include "app/model/app_model.h"
#include "app/views/pictures/enlarged_sheet.h"
#include "app/views/workspace/workspace_view.h"
#include "app/shell/quillory_app.h"
#include "app/views/pictures/picture_work.h"
#include "support/app/demo_model.h"
#include "support/event_loop.h"
#include "support/view_harness.h"

#include "shell_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QScreen>

#include <map>
#include <utility>
#include <vector>

namespace quillory {
namespace {

class TextScaleTest : public testing::ViewTest {
protected:
    void TearDown() override { Look::install(Look::FontChoice::fixed); }
};

// The widgets shown with less room than they need to show themselves whole; those given a size
// of their own (fixed or at least some size) keep it by the layout's rules and are left out.
QStringList squeezed(QWidget* window) {
    QStringList found;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(window) || child->minimumSize() != QSize(0, 0) ||
            child->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) {
            continue;
        }
        const QSize needed = child->minimumSizeHint();
        if (needed.isValid() && (child->width() < needed.width() || child->height() < needed.height())) {
            found << QStringLiteral("%1 \"%2\" %3x%4 of %5x%6")
                         .arg(QString::fromLatin1(child->metaObject()->className()), child->accessibleName())
                         .arg(child->width())
                         .arg(child->height())
                         .arg(needed.width())
                         .arg(needed.height());
        }
    }
    return found;
}

// The pixel sizes of the fonts of a window's widgets, in the order they were made.
std::vector<std::pair<QString, int>> fontSizes(QWidget* window) {
    std::vector<std::pair<QString, int>> sizes;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        sizes.emplace_back(QString::fromLatin1(child->metaObject()->className()) + QLatin1Char(' ') +
                               child->accessibleName(),
                           child->font().pixelSize());
    }
    return sizes;
}

TEST_F(TextScaleTest, TheMainWindowGrowsWithItsTextAndFitsTheScreen) {
    struct Drawn {
        int searchPixels = 0;
        QSize smallest;
        std::vector<std::pair<QString, int>> fonts;
        QSize settings;
        QSize room;
    };
    std::map<qreal, Drawn> drawn;
    for (const qreal scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        Look::install(Look::FontChoice::fixed, scale);
        testing::DemoModel demo;
        QuilloryApp application(demo.model(), testing::withoutTray());
        application.start();
        QWidget* main = application.mainWindow();
        demo.settle();
        main->resize(1, 1);
        ASSERT_TRUE(testing::spinUntil([] { return PictureWork::pending() == 0; }));
        QCoreApplication::processEvents();
        drawn[scale] = {main->findChild<QLineEdit*>()->font().pixelSize(), main->size(), fontSizes(main), {}, {}};
        EXPECT_EQ(squeezed(main), QStringList());
        const QString suffix = scale == 1 ? QStringLiteral("1x") : QStringLiteral("1.5x");
        testing::snapshot(main, QStringLiteral("main_window_text_%1_smallest").arg(suffix), 1);

        demo.model().setShowsEnlarged(true);
        demo.settle();
        if (QWidget* sheet = application.workspace()->enlargedSheet()) {
            testing::snapshot(sheet, QStringLiteral("enlarged_sheet_text_%1").arg(suffix), 1);
        }
        demo.model().setShowsEnlarged(false);
        application.openSettings();
        demo.settle();
        QWidget* settings = application.settingsWindow();
        drawn[scale].settings = settings->size();
        drawn[scale].room = settings->screen()->availableGeometry().size();
        testing::snapshot(settings, QStringLiteral("settings_window_text_%1").arg(suffix), 1);
    }
    EXPECT_EQ(drawn[1.5].searchPixels, 20) << "13 pixels at 1.5 times";
    EXPECT_EQ(drawn[1.0].searchPixels, 13);
    // Every widget's text by the scale, none twice over.
    ASSERT_EQ(drawn[1.5].fonts.size(), drawn[1.0].fonts.size());
    for (std::size_t i = 0; i < drawn[1.0].fonts.size(); ++i) {
        const auto& [name, pixels] = drawn[1.0].fonts[i];
        EXPECT_NEAR(drawn[1.5].fonts[i].second, pixels * 1.5, 1) << name.toStdString();
    }
    EXPECT_GT(drawn[1.5].smallest.width(), drawn[1.0].smallest.width());
    // No text needs more height than the designed smallest: the panes that grow taller with
    // their text (the empty library's steps among them) scroll.
    EXPECT_GE(drawn[1.5].smallest.height(), drawn[1.0].smallest.height());
    // With room above for a title bar and a desktop's top panel.
    EXPECT_LE(drawn[1.5].smallest.width(), 1600);
    EXPECT_LE(drawn[1.5].smallest.height(), 1000 - 80);
    // The settings window grows with its text as far as its screen has room.
    EXPECT_GT(drawn[1.5].settings.width(), drawn[1.0].settings.width());
    EXPECT_GT(drawn[1.5].settings.height(), drawn[1.0].settings.height());
    EXPECT_LE(drawn[1.5].settings.width(), drawn[1.5].room.width());
    EXPECT_LE(drawn[1.5].settings.height(), drawn[1.5].room.height());
}

}  // namespace
}  // namespace quillory
