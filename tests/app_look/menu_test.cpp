#include "app/look/look.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>

namespace quillory {
namespace {

// The largest difference in grey level between the menu's background and any pixel of the
// row in the middle of its separator.
int separatorContrast(Appearance appearance) {
    Look::install(Look::FontChoice::fixed);
    Look::setAppearance(appearance);
    QMenu menu;
    menu.addAction(QStringLiteral("Capture Now"));
    QAction* separator = menu.addSeparator();
    menu.addAction(QStringLiteral("Quit"));
    menu.ensurePolished();
    menu.adjustSize();
    const QImage image = menu.grab().toImage();
    const QRect line = menu.actionGeometry(separator);
    const int background = qGray(image.pixel(line.left() + 2, line.center().y()));
    int most = 0;
    for (int x = line.left() + 10; x < line.right() - 10; ++x) {
        most = std::max(most, std::abs(qGray(image.pixel(x, line.center().y())) - background));
    }
    return most;
}

TEST(MenuTest, TheSeparatorShowsInBothAppearances) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        EXPECT_GE(separatorContrast(appearance), 15) << (appearance == Appearance::dark ? "dark" : "light");
    }
    Look::setAppearance(Appearance::light);
}

}  // namespace
}  // namespace quillory
