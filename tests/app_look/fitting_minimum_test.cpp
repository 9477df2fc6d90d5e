#include "app/look/fitting_minimum.h"

#include "app/look/label.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

namespace quillory {
namespace {

// The designed smallest size where the screen has room for it, never less than the content.
TEST(FittingMinimumTest, TheDesignedSizeWhereItFitsAndNeverLessThanTheContent) {
    const struct {
        const char* name;
        QSize needed, room, minimum;
    } cases[] = {
        {"room for the designed size", {900, 600}, {1600, 1000}, {1000, 680}},
        {"a small screen", {900, 600}, {1067, 630}, {1000, 630}},
        {"a narrow screen", {500, 400}, {800, 800}, {800, 680}},
        {"content larger than the design", {1250, 750}, {1600, 1000}, {1250, 750}},
        {"content larger than the screen", {1250, 750}, {1067, 630}, {1250, 750}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FittingMinimum::of(QSize(1000, 680), c.needed, c.room), c.minimum) << c.name;
    }
}

// The content of a shown window grows (a longer text): its smallest size follows.
TEST(FittingMinimumTest, TheMinimumFollowsTheContentAsItChanges) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* label = new Label(QStringLiteral("Short"), 13);
    column->addWidget(label);
    FittingMinimum::follow(&window, QSize(60, 20));
    window.show();
    QCoreApplication::processEvents();
    const QSize before = window.minimumSize();
    EXPECT_GE(before.width(), 60);

    label->setText(QString(200, QLatin1Char('W')));
    QCoreApplication::processEvents();
    EXPECT_GT(window.minimumSize().width(), before.width() + 500);
    EXPECT_GE(window.minimumSize().width(), column->totalMinimumSize().width());
}

}  // namespace
}  // namespace quillory
